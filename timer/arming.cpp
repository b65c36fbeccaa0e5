// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/arming.hpp"

#include "timer/alarm_clock.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/str_to_int.hpp"

namespace tumblin {

Arming::Arming(AlarmClock& clock, ShutdownRequest& shutdown) : clock_(clock), shutdown_(shutdown) {}

std::string_view Arming::switchedOn(std::string_view hoursText, std::string_view minutesText) {
    // The order matters: an hour already stored stays stored when the minute then fails.
    clock_.setAlarmHour(strToInt(hoursText));
    clock_.setAlarmMinute(strToInt(minutesText));
    clock_.setAlarmEnabled(true);
    return kCaptionWhileArmed;
}

std::string_view Arming::switchedOff() {
    clock_.setAlarmEnabled(false);
    return kCaptionWhileDisarmed;
}

void Arming::alarmFired() {
    shutdown_.requestPowerOff();
}

} // namespace tumblin
