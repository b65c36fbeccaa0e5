// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/tray_animation.hpp"
#include "timer/tray_frames.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tumblin {
namespace {

// The ball as it must look, written out independently of the cutting code: the opaque columns
// of each row, first and last.
constexpr std::pair<int, int> kExpectedRows[16] = {
    {4, 10}, {3, 12}, {2, 13}, {1, 14}, {0, 14}, {0, 14}, {0, 15}, {0, 15},
    {0, 15}, {0, 15}, {0, 14}, {1, 14}, {1, 13}, {2, 12}, {3, 11}, {6, 9},
};
// How far the surface moves right from picture n to the next (the last: back to picture 0).
constexpr int kExpectedStep[16] = {4, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// Alpha sits in the top byte, so 0xFFFF0000 counts as opaque, while 0 and a half transparent
// 0x80FF0000 do not.
bool opaque(std::uint32_t pixel) {
    return (pixel >> 24) == 0xFF;
}

TEST(PixelsOfXpm, ReadsColoursTransparencyAndRowsInOrder) {
    // The header reads width 3, height 2, 3 colours, 1 character per pixel. The blank is itself a
    // colour key here, so the row "r. " must give red, blue and 0, and neither end of a row may be
    // trimmed.
    const char* const xpm[] = {"3 2 3 1", "  c None", "r c #FF0000", ". c #0000ff", "r. ", " rr"};
    const PixelPicture picture = pixelsOfXpm(xpm);
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu, 0, 0,
                                                          0xFFFF0000u, 0xFFFF0000u}));
}

TEST(PixelsOfXpm, ReadsAHeaderWithBlanksAndAHotSpot) {
    // Leading blanks, a tab and doubled blanks separate the numbers. The fifth and sixth are the
    // hot spot, which must not disturb the four that matter.
    const char* const xpm[] = {" 1\t1  1 1 0 0", "a c #010203", "a"};
    EXPECT_EQ(pixelsOfXpm(xpm).pixels, (std::vector<std::uint32_t>{0xFF010203u}));
}

TEST(PixelsOfXpm, ReadsTwoCharactersPerPixel) {
    // Both keys begin with "a", so only a reader that compares both characters tells them apart:
    // "abaa" splits into "ab" and "aa", the second colour before the first.
    const char* const xpm[] = {"2 1 2 2", "aa c #010203", "ab c #040506", "abaa"};
    EXPECT_EQ(pixelsOfXpm(xpm).pixels, (std::vector<std::uint32_t>{0xFF040506u, 0xFF010203u}));
}

TEST(PixelsOfXpm, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::vector<const char*> xpm;
    };
    const Case cases[] = {
        {"no header numbers", {"three by two", "a c #000000", "a"}},
        {"zero width", {"0 1 1 1", "a c #000000", ""}},
        {"width beyond an int", {"99999999999 1 1 1", "a c #000000", "a"}},
        {"three header numbers", {"1 1 1", "a c #000000", "a"}},
        {"a letter in a number", {"1 1x 1 1", "a c #000000", "a"}},
        {"colour name", {"1 1 1 1", "a c red", "a"}},
        {"short colour", {"1 1 1 1", "a c #FFF", "a"}},
        {"no colour", {"1 1 1 1", "a s name", "a"}},
        {"row too short", {"2 1 1 1", "a c #000000", "a"}},
        {"row too long", {"1 1 1 1", "a c #000000", "aa"}},
        {"undefined character", {"1 1 1 1", "a c #000000", "b"}},
    };
    for (const Case& c : cases) {
        // Only a pointer is handed over, without a count of strings. A new case therefore needs as
        // many strings as its header announces, or the reader could run past the end of the vector
        // instead of throwing.
        EXPECT_THROW(static_cast<void>(pixelsOfXpm(c.xpm.data())), std::invalid_argument) << c.name;
    }
}

class TrayFrames : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the frames are cut afresh every time, and
    // const keeps a test from altering them.
    const std::vector<PixelPicture> frames_ = trayFrames();
};

TEST_F(TrayFrames, EveryFrameIsTheBallOf203OpaquePixels) {
    // The size checks are ASSERTs because the loops below index by them; going on after a failure
    // could read outside a picture.
    ASSERT_EQ(frames_.size(), 16u);
    for (std::size_t n = 0; n < frames_.size(); ++n) {
        const PixelPicture& frame = frames_[n];
        ASSERT_EQ(frame.width, 16);
        ASSERT_EQ(frame.height, 16);
        int count = 0;
        for (int y = 0; y < 16; ++y) {
            const auto [first, last] = kExpectedRows[y];
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= first && x <= last;
                // Nothing half transparent, nothing left over outside: the mask alone decides.
                EXPECT_EQ(frame.at(x, y) >> 24, inside ? 0xFFu : 0u)
                    << "frame " << n << " (" << x << ", " << y << ")";
                // The alpha check above would let 0x00FF0000 pass, a colour hidden under zero
                // alpha. Outside the ball the whole pixel has to be 0.
                if (!inside) {
                    EXPECT_EQ(frame.at(x, y), 0u);
                }
                count += inside ? 1 : 0;
            }
        }
        // The count comes from kExpectedRows and not from the frame, so this guards the table
        // itself: its first row, 4 to 10, adds 7 and its last, 6 to 9, adds 4.
        EXPECT_EQ(count, 203);
    }
}

// Every pixel of the next frame that was inside the ball `step` columns to its left shows what
// that pixel showed: the whole pattern has moved right by `step`.
TEST_F(TrayFrames, SurfaceMovesRightByItsSteps) {
    for (int from = 0; from < 16; ++from) {
        const int step = kExpectedStep[from];
        const PixelPicture& before = frames_[static_cast<std::size_t>(from)];
        // The remainder pairs frame 15 with frame 0, so the step that closes the round is checked
        // too.
        const PixelPicture& after = frames_[static_cast<std::size_t>((from + 1) % 16)];
        int compared = 0;
        int differing = 0;
        for (int y = 0; y < 16; ++y) {
            // Starting at `step` keeps x - step from going below column 0.
            for (int x = step; x < 16; ++x) {
                if (opaque(after.at(x, y)) && opaque(before.at(x - step, y))) {
                    ++compared;
                    differing += after.at(x, y) != before.at(x - step, y) ? 1 : 0;
                }
            }
        }
        // Without a lower bound, frames with hardly any opaque pixels would pass with nothing
        // compared. Each row of the ball loses `step` columns, so the largest step, 4, still
        // leaves 203 - 16 * 4 = 139 pixels.
        EXPECT_GT(compared, 100) << "from frame " << from;
        EXPECT_EQ(differing, 0) << "from frame " << from;
    }
}

TEST(TrayAnimation, MainIconFirstThenEveryPictureInTurnAndRound) {
    TrayAnimation animation(16);
    EXPECT_EQ(animation.shown(), -1);
    std::vector<int> order;
    // Eighteen calls are two more than there are pictures, which shows the wrap from 15 to 0; the
    // -1 of the main icon does not come back.
    for (int i = 0; i < 18; ++i) {
        order.push_back(animation.advance());
    }
    EXPECT_EQ(order,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));
    EXPECT_EQ(TrayAnimation::kFrameInterval * 16, std::chrono::milliseconds(1600));
}

} // namespace
} // namespace tumblin
