// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace tumblin {

// A moment of the day with millisecond resolution and no date. Two times of day compare as
// milliseconds since midnight.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    static constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

    [[nodiscard]] constexpr std::int64_t msSinceMidnight() const {
        return ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    }

    // The time of day that lies `ms` milliseconds after midnight, wrapped into one day.
    [[nodiscard]] static constexpr TimeOfDay fromMsSinceMidnight(std::int64_t ms) {
        ms %= kMsPerDay;
        if (ms < 0) {
            ms += kMsPerDay;
        }
        const std::chrono::hh_mm_ss<std::chrono::milliseconds> parts{std::chrono::milliseconds{ms}};
        return {static_cast<int>(parts.hours().count()), static_cast<int>(parts.minutes().count()),
                static_cast<int>(parts.seconds().count()),
                static_cast<int>(parts.subseconds().count())};
    }

    friend constexpr bool operator==(const TimeOfDay& a, const TimeOfDay& b) {
        return a.msSinceMidnight() == b.msSinceMidnight();
    }
    friend constexpr std::strong_ordering operator<=>(const TimeOfDay& a, const TimeOfDay& b) {
        return a.msSinceMidnight() <=> b.msSinceMidnight();
    }
};

} // namespace tumblin
