// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/time_of_day.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace tumblin {

// The clock face's tick: when it comes and what each one must redraw. A front end runs one
// single-shot timer of kTickInterval, restarted only once a tick has finished, so that two
// ticks are never closer than that.
inline constexpr std::chrono::milliseconds kTickInterval{450};

// "hh", separator, "mm", separator, "ss": one cell per character.
inline constexpr int kClockCellCount = 8;
// Where the cells of the minute and of the second stand among the eight.
inline constexpr int kFirstMinuteCell = 3;
inline constexpr int kFirstSecondCell = 6;

// The time that a face shows, to the second.
struct ShownTime {
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend constexpr bool operator==(const ShownTime&, const ShownTime&) = default;
};

// What a cell shows: a digit 0 to 9, or kSeparatorGlyph. A front end keeps one prepared glyph
// for each of the kFaceGlyphCount.
inline constexpr int kSeparatorGlyph = 10;
inline constexpr int kFaceGlyphCount = 11;

[[nodiscard]] constexpr int glyphOfCell(const ShownTime& shown, int cell) {
    switch (cell) {
    case 0:
        return shown.hour / 10;
    case 1:
        return shown.hour % 10;
    case kFirstMinuteCell:
        return shown.minute / 10;
    case kFirstMinuteCell + 1:
        return shown.minute % 10;
    case kFirstSecondCell:
        return shown.second / 10;
    case kFirstSecondCell + 1:
        return shown.second % 10;
    default:
        return kSeparatorGlyph;
    }
}

// The separator the face shows for the regional time separator `regional` (UTF-8): its first
// character, a four-byte one whole; ":" where the region gives none; U+FFFD where the text does
// not start with a well-formed character.
[[nodiscard]] std::string faceSeparatorOf(std::string_view regional);

// The face's geometry. The panel has two frames of kFaceFrameWidth, an outer one sunken and an
// inner one raised, with no gap between them. Every cell is as wide as kFaceCellSample and as
// high as the clock's font; the block of the eight cells is centred in the area inside the
// frames, rounding towards zero (also for a panel too small for the block).
inline constexpr int kFaceFrameWidth = 1;
inline constexpr int kFaceInset = 2 * kFaceFrameWidth;
inline constexpr char kFaceCellSample = '8';

struct FaceCellSize {
    int width = 0;
    int height = 0;
};

struct FaceCellPlace {
    int left = 0;
    int top = 0;

    friend constexpr bool operator==(const FaceCellPlace&, const FaceCellPlace&) = default;
};

// The top-left corner of `cell` on a panel of `panelWidth` x `panelHeight`.
[[nodiscard]] constexpr FaceCellPlace facePlaceOfCell(int panelWidth, int panelHeight,
                                                      FaceCellSize cellSize, int cell) {
    const int innerLeft = kFaceInset;
    const int innerTop = kFaceInset;
    const int innerRight = panelWidth - kFaceInset;
    const int innerBottom = panelHeight - kFaceInset;
    const int blockWidth = kClockCellCount * cellSize.width;
    return {(innerLeft + innerRight - blockWidth) / 2 + cell * cellSize.width,
            (innerTop + innerBottom - cellSize.height) / 2};
}

// Which cells a tick redraws at once.
enum class FaceRedraw {
    None,
    SecondCells,
    MinuteCells,
    // The minute's and the second's cells, as two separate areas: the separator between them
    // stays as it is.
    MinuteAndSecondCells,
    // The whole face, drawn anew from the time of day as it is then.
    AllCells,
};

// What a tick at `now` redraws on a face that shows `shown`: the whole face on a new hour,
// otherwise the cells of the minute and of the second that changed, or nothing.
[[nodiscard]] FaceRedraw faceRedrawAt(const ShownTime& shown, const TimeOfDay& now);

} // namespace tumblin
