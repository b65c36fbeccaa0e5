// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/alarm_clock.hpp"

#include "timer/convert_error.hpp"

#include <utility>

namespace tumblin {

AlarmClock::AlarmClock(TimeSource now, SeparatorSource timeSeparator)
    : now_(std::move(now)), timeSeparator_(std::move(timeSeparator)) {}

void AlarmClock::setAlarmElement(int element, std::int32_t value) {
    std::int32_t hour = alarmTime_.hour;
    std::int32_t minute = alarmTime_.minute;
    std::int32_t second = alarmTime_.second;
    switch (element) {
    case Hour:
        hour = value;
        break;
    case Minute:
        minute = value;
        break;
    case Second:
        second = value;
        break;
    default:
        return;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        // The message shows the rejected value together with the two elements kept.
        const std::string separator = timeSeparator_();
        throw ConvertError("'" + std::to_string(hour) + separator + std::to_string(minute) +
                           separator + std::to_string(second) + "' is not a valid time");
    }
    alarmTime_ = TimeOfDay{hour, minute, second, 0};
    updatePending();
}

void AlarmClock::check() {
    check(now_());
}

void AlarmClock::check(const TimeOfDay& now) {
    if (alarmEnabled_ && inAlarmMinute(now)) {
        // Inside the alarm minute the flag is left alone: only firing clears it, so the alarm
        // fires once however many checks the minute sees.
        if (alarmPending_) {
            alarmPending_ = false;
            if (alarmFired) {
                alarmFired();
            }
        }
        return;
    }
    updatePending(now);
}

void AlarmClock::updatePending() {
    updatePending(now_());
}

void AlarmClock::updatePending(const TimeOfDay& now) {
    // An alarm at midnight is always pending: every check of minute 00:00 may fire it.
    alarmPending_ = now < alarmTime_ || alarmTime_ == kMidnightAlarm;
}

bool AlarmClock::inAlarmMinute(const TimeOfDay& t) const {
    return t.hour == alarmTime_.hour && t.minute == alarmTime_.minute &&
           t.second >= alarmTime_.second && t.second <= alarmTime_.second + 60;
}

} // namespace tumblin
