// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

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

// A picture as plain pixels, row by row from the top, each 0xAARRGGBB with straight (not
// premultiplied) alpha: what a front end wraps in its own image type.
struct PixelPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// The pixels of an XPM picture given as its C array of strings (header, colours, rows), with
// colours written "#RRGGBB" or "None" (transparent). Throws std::invalid_argument on anything
// else, naming what is wrong.
[[nodiscard]] PixelPicture pixelsOfXpm(const char* const* xpm);

// Picture n cut from `surface` (kSurfaceWidth x kTrayPictureSize): its colours, opaque, inside
// the ball; fully transparent outside it.
[[nodiscard]] PixelPicture ballFrame(const PixelPicture& surface, int n);

// The 16 pictures, cut from the surface strip compiled into the program.
[[nodiscard]] std::vector<PixelPicture> trayFrames();

} // namespace tumblin
