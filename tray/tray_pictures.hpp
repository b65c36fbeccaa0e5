#pragma once

#include <QImage>
#include <QList>
#include <array>
#include <numeric>

namespace tumblin {

// The pictures of the notification-area icon: a small speckled ball that turns. All of them are
// 16 x 16 and share one round mask; each is a window onto one surface strip, and from one picture
// to the next the window slides left along the strip, so the surface moves right.

inline constexpr int kTrayPictureCount = 16;
inline constexpr int kTrayPictureSize = 16;

// The opaque columns of one row of the ball, first and last inclusive.
struct BallRow {
    int first;
    int last;
};

inline constexpr std::array<BallRow, kTrayPictureSize> kBallMask{{
    {4, 10},
    {3, 12},
    {2, 13},
    {1, 14},
    {0, 14},
    {0, 14},
    {0, 15},
    {0, 15},
    {0, 15},
    {0, 15},
    {0, 14},
    {1, 14},
    {1, 13},
    {2, 12},
    {3, 11},
    {6, 9},
}};

// How far the surface moves right from picture n to picture n + 1; the last entry is the step
// from the last picture back to the first, which closes the turn.
inline constexpr std::array<int, kTrayPictureCount> kSurfaceStep{4, 2, 2, 2, 2, 2, 1, 2,
                                                                 2, 2, 2, 2, 2, 2, 2, 2};

// One full turn: the width of the surface strip.
inline constexpr int kSurfaceWidth = std::accumulate(kSurfaceStep.begin(), kSurfaceStep.end(), 0);

// How far the surface of picture n has moved right from that of picture 0.
[[nodiscard]] constexpr int surfaceOffset(int n) {
    return std::accumulate(kSurfaceStep.begin(), kSurfaceStep.begin() + n, 0);
}

// Picture n drawn from `surface` (kSurfaceWidth x kTrayPictureSize): opaque inside the ball,
// fully transparent outside it.
[[nodiscard]] QImage ballPicture(const QImage& surface, int n);

// The 16 pictures, drawn from the surface strip compiled into the program.
[[nodiscard]] QList<QImage> trayPictures();

} // namespace tumblin
