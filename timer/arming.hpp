// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tumblin {

class AlarmClock;
class ShutdownRequest;

// The captions of the switch's group box: they name what flipping the switch does next.
inline constexpr std::string_view kCaptionWhileDisarmed = "Включить";
inline constexpr std::string_view kCaptionWhileArmed = "Выключить";

// What flipping the power switch and the alarm's firing do, without any window: arming from the
// two time fields' texts, disarming, and requesting the power-off. Keeps no state of its own.
class Arming {
public:
    Arming(AlarmClock& clock, ShutdownRequest& shutdown);

    // The switch has just turned on: converts the hours text and sets the alarm hour, then the
    // minutes text and the alarm minute, then enables the alarm. Returns the group box's new
    // caption. The first failure throws ConvertError; steps already done stay done.
    std::string_view switchedOn(std::string_view hoursText, std::string_view minutesText);

    // The switch has just turned off: disables the alarm. Returns the group box's new caption.
    std::string_view switchedOff();

    // The alarm has fired: request the power-off and return at once. The alarm stays enabled.
    void alarmFired();

private:
    AlarmClock& clock_;
    ShutdownRequest& shutdown_;
};

} // namespace tumblin
