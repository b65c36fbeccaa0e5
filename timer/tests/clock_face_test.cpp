// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/clock_face.hpp"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace tumblin {
namespace {

struct RedrawCase {
    const char* name;
    ShownTime shown;
    TimeOfDay now;
    FaceRedraw expected;
};

std::ostream& operator<<(std::ostream& out, const RedrawCase& c) {
    return out << c.name;
}

class FaceRedrawAt : public testing::TestWithParam<RedrawCase> {};

TEST_P(FaceRedrawAt, NamesOnlyWhatChanged) {
    EXPECT_EQ(faceRedrawAt(GetParam().shown, GetParam().now), GetParam().expected);
}

// The shown time has no milliseconds, so 10:20:30.999 still counts as the same second and needs no
// redraw. At 10:21:00 minute and second differ, so both are named; once the hour differs the
// answer is all cells, even if minute and second are equal.
INSTANTIATE_TEST_SUITE_P(
    Tick, FaceRedrawAt,
    testing::Values(
        RedrawCase{"same_second", {10, 20, 30}, {10, 20, 30, 999}, FaceRedraw::None},
        RedrawCase{"next_second", {10, 20, 30}, {10, 20, 31, 0}, FaceRedraw::SecondCells},
        RedrawCase{"next_minute", {10, 20, 59}, {10, 21, 0, 0}, FaceRedraw::MinuteAndSecondCells},
        // The clock set back or forward by whole minutes keeps the second.
        RedrawCase{"minute_alone", {10, 20, 30}, {10, 25, 30, 0}, FaceRedraw::MinuteCells},
        RedrawCase{"next_hour", {10, 59, 59}, {11, 0, 0, 0}, FaceRedraw::AllCells},
        // An hour changed alone still redraws everything.
        RedrawCase{"hour_alone", {10, 20, 30}, {9, 20, 30, 0}, FaceRedraw::AllCells},
        RedrawCase{"midnight", {23, 59, 59}, {0, 0, 0, 0}, FaceRedraw::AllCells}),
    [](const testing::TestParamInfo<RedrawCase>& param) { return std::string(param.param.name); });

// "hh:mm:ss": the tens and units of the hour, the minute and the second, separators between.
TEST(GlyphOfCell, SpellsTheShownTimeCellByCell) {
    struct Case {
        ShownTime shown;
        std::array<int, kClockCellCount> glyphs;
    };
    constexpr int s = kSeparatorGlyph;
    for (const Case& c : {
             Case{{0, 0, 0}, {0, 0, s, 0, 0, s, 0, 0}},
             Case{{19, 5, 9}, {1, 9, s, 0, 5, s, 0, 9}},
             Case{{23, 59, 58}, {2, 3, s, 5, 9, s, 5, 8}},
             Case{{10, 47, 31}, {1, 0, s, 4, 7, s, 3, 1}},
         }) {
        for (int cell = 0; cell < kClockCellCount; ++cell) {
            EXPECT_EQ(glyphOfCell(c.shown, cell), c.glyphs[static_cast<std::size_t>(cell)])
                << c.shown.hour << ":" << c.shown.minute << ":" << c.shown.second << ", cell "
                << cell;
        }
    }
    // The cells a tick redraws are the digits of the minute and of the second.
    for (const int first : {kFirstMinuteCell, kFirstSecondCell}) {
        EXPECT_NE(glyphOfCell({12, 34, 56}, first), kSeparatorGlyph);
        EXPECT_NE(glyphOfCell({12, 34, 56}, first + 1), kSeparatorGlyph);
        EXPECT_EQ(glyphOfCell({12, 34, 56}, first - 1), kSeparatorGlyph);
    }
}

struct SeparatorCase {
    const char* name;
    std::string_view regional;
    std::string_view shown;
};

std::ostream& operator<<(std::ostream& out, const SeparatorCase& c) {
    return out << c.name;
}

class FaceSeparatorOf : public testing::TestWithParam<SeparatorCase> {};

TEST_P(FaceSeparatorOf, IsTheFirstCharacter) {
    EXPECT_EQ(faceSeparatorOf(GetParam().regional), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Regional, FaceSeparatorOf,
    testing::Values(SeparatorCase{"colon", ":", ":"}, SeparatorCase{"full_stop", ".", "."},
                    SeparatorCase{"none_given", "", ":"},
                    SeparatorCase{"first_of_several", ".:", "."},
                    // Two, three and four bytes of UTF-8 stay whole.
                    SeparatorCase{"middle_dot", "\u00B7x", "\u00B7"},
                    SeparatorCase{"ratio", "\u2236\u2236", "\u2236"},
                    // Beyond the 16 bits of UTF-16: a pair of surrogates there.
                    SeparatorCase{"musical_symbol", "\U0001D110.", "\U0001D110"},
                    SeparatorCase{"lone_continuation_byte", "\x80:", "\uFFFD"},
                    SeparatorCase{"cut_short", "\xE2\x88", "\uFFFD"},
                    SeparatorCase{"continuation_missing", "\xE2:\x88", "\uFFFD"},
                    SeparatorCase{"overlong", "\xC0\xBA", "\uFFFD"},
                    SeparatorCase{"overlong_three_bytes", "\xE0\x80\xBA", "\uFFFD"},
                    SeparatorCase{"surrogate", "\xED\xA0\x80", "\uFFFD"},
                    SeparatorCase{"beyond_unicode", "\xF4\x90\x80\x80", "\uFFFD"}),
    [](const testing::TestParamInfo<SeparatorCase>& param) {
        return std::string(param.param.name);
    });

struct CellPlaceCase {
    const char* name;
    int panelWidth;
    int panelHeight;
    FaceCellSize cellSize;
    // Where the first and the last cell stand.
    FaceCellPlace first;
    FaceCellPlace last;
};

std::ostream& operator<<(std::ostream& out, const CellPlaceCase& c) {
    return out << c.name;
}

class FacePlaceOfCell : public testing::TestWithParam<CellPlaceCase> {};

TEST_P(FacePlaceOfCell, CentresTheBlockInsideTheFrames) {
    const CellPlaceCase& c = GetParam();
    EXPECT_EQ(facePlaceOfCell(c.panelWidth, c.panelHeight, c.cellSize, 0), c.first);
    EXPECT_EQ(facePlaceOfCell(c.panelWidth, c.panelHeight, c.cellSize, kClockCellCount - 1),
              c.last);
    // The cells stand side by side, one cell's width apart, on one row.
    for (int cell = 1; cell < kClockCellCount; ++cell) {
        const FaceCellPlace before =
            facePlaceOfCell(c.panelWidth, c.panelHeight, c.cellSize, cell - 1);
        const FaceCellPlace place = facePlaceOfCell(c.panelWidth, c.panelHeight, c.cellSize, cell);
        EXPECT_EQ(place.left - before.left, c.cellSize.width) << "cell " << cell;
        EXPECT_EQ(place.top, before.top) << "cell " << cell;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, FacePlaceOfCell,
    testing::Values(
        // Inside the frames the panel is 4 pixels smaller each way; what is left over is split,
        // an odd pixel going to the right and the bottom.
        CellPlaceCase{"even_margins", 148, 44, {18, 32}, {2, 6}, {128, 6}},
        CellPlaceCase{"odd_margins", 149, 45, {18, 32}, {2, 6}, {128, 6}},
        CellPlaceCase{"wide_panel", 225, 57, {15, 33}, {52, 12}, {157, 12}},
        // A block wider than the panel overhangs both sides, rounded towards zero.
        CellPlaceCase{"too_small", 100, 20, {15, 33}, {-10, -6}, {95, -6}},
        CellPlaceCase{"too_small_odd", 101, 21, {15, 33}, {-9, -6}, {96, -6}}),
    [](const testing::TestParamInfo<CellPlaceCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
} // namespace tumblin
