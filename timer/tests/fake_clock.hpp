// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/alarm_clock.hpp"
#include "timer/time_of_day.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tumblin {

// So that a failed comparison of times of day reads as a time.
inline void PrintTo(const TimeOfDay& t, std::ostream* out) {
    *out << t.hour << ':' << t.minute << ':' << t.second << '.' << t.millisecond;
}

namespace testing {

// Milliseconds of local wall-clock time counted from midnight of day 0. Day-cycle tests speak in
// these moments so that a firing can be told apart by day.
using Moment = std::int64_t;

[[nodiscard]] constexpr Moment at(int day, int hour, int minute, int second = 0,
                                  int millisecond = 0) {
    return std::int64_t{day} * TimeOfDay::kMsPerDay +
           TimeOfDay{hour, minute, second, millisecond}.msSinceMidnight();
}

// How long after its moment an alarm armed through the switch may still fire: the rest of its
// minute after the engine's alarm second.
inline constexpr std::int64_t kAlarmWindowMs = std::int64_t{60 - kAlarmSecond} * 1000;

// When an alarm armed through the switch for hour:minute fires on `day`: that minute at the
// engine's alarm second; `later` ms after that for a moment inside the alarm's window.
[[nodiscard]] constexpr Moment firesAt(int day, int hour, int minute, std::int64_t later = 0) {
    return at(day, hour, minute, kAlarmSecond) + later;
}

// The error of arming an alarm time out of range, "'h:m:s' is not a valid time" with the ":"
// separator: `hourAndMinute` as typed ("24:0"), the second the engine's alarm second.
[[nodiscard]] inline std::string notAValidArmedTime(std::string_view hourAndMinute) {
    return "'" + std::string(hourAndMinute) + ":" + std::to_string(kAlarmSecond) +
           "' is not a valid time";
}

inline void printMoment(Moment moment, std::ostream& out) {
    out << "day " << moment / TimeOfDay::kMsPerDay << ' ';
    PrintTo(TimeOfDay::fromMsSinceMidnight(moment), &out);
}

// The local clock of the tests: it moves only when a test advances it or sets it, so a day can be
// run through in a blink and every change of the system clock (set back, set forward, a
// daylight-saving switch) is a plain jump of local time.
class FakeClock {
public:
    explicit FakeClock(Moment start = 0) : now_(start) {}

    [[nodiscard]] Moment moment() const { return now_; }
    [[nodiscard]] TimeOfDay timeOfDay() const { return TimeOfDay::fromMsSinceMidnight(now_); }

    void advance(std::int64_t ms) { now_ += ms; }
    void setMoment(Moment moment) { now_ = moment; }

    // What the alarm clock reads as the local time of day; each read is counted.
    [[nodiscard]] AlarmClock::TimeSource source() const {
        return [this] {
            ++reads_;
            return timeOfDay();
        };
    }
    [[nodiscard]] int reads() const { return reads_; }

private:
    Moment now_;
    mutable int reads_ = 0;
};

} // namespace testing
} // namespace tumblin
