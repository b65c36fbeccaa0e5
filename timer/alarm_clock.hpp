// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/time_of_day.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace tumblin {

// The second of its minute at which the alarm time lies, as the fresh clock has it: the
// program sets only the hour and the minute, so every alarm it arms fires at this second.
inline constexpr int kAlarmSecond = 0;

// The alarm time that is always pending: midnight's minute as the program arms it.
inline constexpr TimeOfDay kMidnightAlarm{0, 0, kAlarmSecond, 0};

// The alarm of the clock panel: an alarm time of day, an enable flag and a one-shot flag. The
// alarm fires at most once per pass through the alarm minute, at the first check inside it, and
// only if it was still pending when that minute began. Everything runs on the caller's thread;
// the current time is read afresh from the injected source by every rule that needs it.
class AlarmClock {
public:
    using TimeSource = std::function<TimeOfDay()>;
    using SeparatorSource = std::function<std::string()>;

    // Which part of the alarm time setAlarmElement replaces.
    enum Element : int { Hour = 1, Minute = 2, Second = 3 };

    AlarmClock(TimeSource now, SeparatorSource timeSeparator);

    // Replace one element of the alarm time. Out of range (hour 0..23, minute and second 0..59)
    // throws ConvertError("'h<sep>m<sep>s' is not a valid time") and changes nothing; otherwise
    // stores the new alarm time and re-evaluates alarmPending(), also when the value is the same.
    // An unknown element number does nothing.
    void setAlarmElement(int element, std::int32_t value);
    void setAlarmHour(std::int32_t hour) { setAlarmElement(Hour, hour); }
    void setAlarmMinute(std::int32_t minute) { setAlarmElement(Minute, minute); }
    void setAlarmSecond(std::int32_t second) { setAlarmElement(Second, second); }

    [[nodiscard]] TimeOfDay alarmTime() const { return alarmTime_; }
    [[nodiscard]] int alarmHour() const { return alarmTime_.hour; }
    [[nodiscard]] int alarmMinute() const { return alarmTime_.minute; }

    // A plain flag: writing it re-evaluates nothing.
    [[nodiscard]] bool alarmEnabled() const { return alarmEnabled_; }
    void setAlarmEnabled(bool enabled) { alarmEnabled_ = enabled; }

    // Whether the alarm may still fire for the coming alarm minute.
    [[nodiscard]] bool alarmPending() const { return alarmPending_; }

    // Run once after the window holding the clock has been built.
    void layoutApplied() { updatePending(); }

    // The alarm check that follows every tick's redraw. Raises alarmFired (after clearing the
    // pending flag) at the first check inside the alarm minute while enabled and pending.
    void check();
    // The same at the time `now`, which the caller has just read (a tick reads it once).
    void check(const TimeOfDay& now);

    // Raised by check(), on the thread that runs check(); may be empty.
    std::function<void()> alarmFired;

private:
    void updatePending();
    void updatePending(const TimeOfDay& now);
    [[nodiscard]] bool inAlarmMinute(const TimeOfDay& t) const;

    TimeSource now_;
    SeparatorSource timeSeparator_;
    TimeOfDay alarmTime_ = kMidnightAlarm;
    bool alarmEnabled_ = false;
    bool alarmPending_ = true;
};

} // namespace tumblin
