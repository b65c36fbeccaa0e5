// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/window_layout.hpp"

#include <string>
#include <string_view>

namespace tumblin {

class ShutdownRequest;

// The shutdown timer without any window: the alarm, the arming from the two time fields, the
// power-off when the alarm fires, and what the clock face shows. A front end draws what it says
// and forwards the user's input to it; it runs tick() from a single-shot timer of kTickInterval
// that it restarts only once the tick has finished, so that two ticks are never closer than that.
// Everything runs on the caller's thread.
class ShutdownTimer {
public:
    using TimeSource = AlarmClock::TimeSource;
    using SeparatorSource = AlarmClock::SeparatorSource;

    // What one tick did: the face's cells it had redrawn, and whether the alarm fired in it.
    struct TickOutcome {
        FaceRedraw redraw = FaceRedraw::None;
        bool alarmFired = false;
    };

    // `shutdown` receives the power-off request when the alarm fires; it must outlive the timer.
    // The face starts out showing the time of day as it is now.
    ShutdownTimer(TimeSource now, SeparatorSource timeSeparator, ShutdownRequest& shutdown);

    // The power switch has just turned on: converts the hours text and sets the alarm hour,
    // then the minutes text and the alarm minute, then enables the alarm. Returns the switch
    // group's new caption. The first text that is no number, or a time out of range, throws
    // ConvertError; steps already done stay done.
    std::string_view switchOn(std::string_view hoursText, std::string_view minutesText);

    // The power switch has just turned off: disables the alarm (its time and whether it is
    // still pending stay as they are) and returns the new caption.
    std::string_view switchOff();

    // One tick: reads the time once, brings the display memory up to date, has `drawFace` redraw
    // the cells the tick names (called on every tick, with FaceRedraw::None too), and only then
    // runs the alarm check, so that when the alarm fires the face already shows the alarm minute.
    // A firing requests the power-off before tick() returns. The check uses the time the tick
    // read: reading the local time costs a look at the time zone file each time, and the draw
    // between them takes microseconds.
    template <typename DrawFace> TickOutcome tick(DrawFace&& drawFace) {
        const TimeOfDay now = now_();
        const FaceRedraw redraw = advanceFace(now);
        drawFace(redraw);
        return {redraw, checkAlarm(now)};
    }

    // What the face shows, to the second: the display memory the front end draws from.
    [[nodiscard]] const ShownTime& shownTime() const { return shown_; }

    // A paint of the whole face shows the time of day as it is now: reads the time and remembers
    // it. Returns whether the shown hour or minute changed.
    bool showTimeNow();

    // The regional time separator as it is now, read afresh.
    [[nodiscard]] std::string timeSeparator() const { return timeSeparator_(); }

    // The alarm, for a front end or a test to look at.
    [[nodiscard]] const AlarmClock& alarm() const { return alarm_; }

private:
    FaceRedraw advanceFace(const TimeOfDay& now);
    bool checkAlarm(const TimeOfDay& now);

    TimeSource now_;
    SeparatorSource timeSeparator_;
    ShutdownRequest& shutdown_;
    AlarmClock alarm_;
    ShownTime shown_;
    bool firedInCheck_ = false;
};

} // namespace tumblin
