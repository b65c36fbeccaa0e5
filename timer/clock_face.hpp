// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/time_of_day.hpp"

#include <chrono>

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
