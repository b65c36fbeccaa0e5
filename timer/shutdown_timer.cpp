// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/shutdown_timer.hpp"

#include "timer/shutdown_request.hpp"
#include "timer/str_to_int.hpp"

#include <utility>

namespace tumblin {

namespace {
ShownTime shownPartOf(const TimeOfDay& t) {
    return {t.hour, t.minute, t.second};
}
} // namespace

ShutdownTimer::ShutdownTimer(TimeSource now, SeparatorSource timeSeparator,
                             ShutdownRequest& shutdown)
    : now_(std::move(now)), timeSeparator_(std::move(timeSeparator)), shutdown_(shutdown),
      alarm_([this] { return now_(); }, [this] { return timeSeparator_(); }),
      shown_(shownPartOf(now_())) {
    // The firing requests the power-off and returns at once; the alarm stays enabled, so that
    // left armed it powers off again the next day.
    alarm_.alarmFired = [this] {
        firedInCheck_ = true;
        shutdown_.requestPowerOff();
    };
    alarm_.layoutApplied();
}

std::string_view ShutdownTimer::switchOn(std::string_view hoursText, std::string_view minutesText) {
    // The order matters: an hour already stored stays stored when the minute then fails.
    alarm_.setAlarmHour(strToInt(hoursText));
    alarm_.setAlarmMinute(strToInt(minutesText));
    alarm_.setAlarmEnabled(true);
    return kCaptionWhileArmed;
}

std::string_view ShutdownTimer::switchOff() {
    alarm_.setAlarmEnabled(false);
    return kCaptionWhileDisarmed;
}

FaceRedraw ShutdownTimer::advanceFace(const TimeOfDay& now) {
    const FaceRedraw redraw = faceRedrawAt(shown_, now);
    // A redraw of the whole face shows the time as it is when it is drawn (showTimeNow), not as
    // it was read here.
    if (redraw != FaceRedraw::None && redraw != FaceRedraw::AllCells) {
        // For AllCells the old time stays, so showTimeNow can still see that the hour differs.
        shown_ = shownPartOf(now);
    }
    return redraw;
}

bool ShutdownTimer::showTimeNow() {
    const ShownTime now = shownPartOf(now_());
    const bool minuteChanged = now.hour != shown_.hour || now.minute != shown_.minute;
    shown_ = now;
    return minuteChanged;
}

bool ShutdownTimer::checkAlarm(const TimeOfDay& now) {
    // Cleared first, since a check that does not fire leaves the flag alone and would otherwise
    // report an earlier firing again.
    firedInCheck_ = false;
    alarm_.check(now);
    return firedInCheck_;
}

} // namespace tumblin
