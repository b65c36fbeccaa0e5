// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/alarm_clock.hpp"
#include "timer/tests/fake_clock.hpp"
#include "timer/tests/ticking.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tumblin {
namespace {

using testing::at;
using testing::FakeClock;
using testing::firesAt;
using testing::kAlarmWindowMs;
using testing::kTickMs;
using testing::Moment;
using testing::Ticker;

// Runs the alarm through whole days of fake ticks and notes the local moment of every firing.
class DayCycle : public ::testing::Test {
protected:
    // The handler captures `this`, which stays valid because the alarm is a member of the same
    // fixture. It is set here, when all members are already built, so `firings` exists before the
    // first firing can be noted.
    DayCycle() {
        alarm.alarmFired = [this] {
            // Firing clears the flag before it raises the alarm.
            EXPECT_FALSE(alarm.alarmPending());
            // Noted from the fake clock, so a firing carries the local moment of the tick it
            // happened in. The check above is not fatal, so the firing is noted even when that
            // check fails.
            firings.push_back(fakeClock.moment());
        };
    }

    // The window is built at `moment` and the alarm armed right away, as the switch arms it.
    void startArmed(Moment moment, TimeOfDay alarmTime) {
        // The clock is set first, so that whatever the alarm reads from its time source while it
        // is laid out and armed already gives `moment`.
        fakeClock.setMoment(moment);
        alarm.layoutApplied();
        arm(alarmTime);
    }

    // Sets the time first and enables last, in the order of ShutdownTimer::switchOn, so the alarm
    // is not enabled with a half-set time. The second is set as well, which switchOn does not do;
    // a time written {14, 30} leaves it at TimeOfDay's default.
    void arm(TimeOfDay alarmTime) {
        alarm.setAlarmHour(alarmTime.hour);
        alarm.setAlarmMinute(alarmTime.minute);
        alarm.setAlarmSecond(alarmTime.second);
        alarm.setAlarmEnabled(true);
    }

    void tickUntil(Moment end) { ticker.runUntil(end); }

    // One firing per expected moment, in order, each at the first tick at or after it.
    void expectFiringsAt(const std::vector<Moment>& expected) {
        // This must stay fatal: with two firings where three are expected, the loop would
        // otherwise read firings[2] past the end. It leaves only this function, so the calling
        // test still runs its remaining lines.
        ASSERT_EQ(firings.size(), expected.size()) << describeFirings();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The lists are compared in order of occurrence, not sorted by local time: after the
            // clock is set back, the same moment may rightly stand in a list twice.
            EXPECT_GE(firings[i], expected[i]) << "firing " << i << describeFirings();
            // Ticks rarely land on the expected moment itself, so a firing may be late by up to
            // one tick, both ends included. Being early by any amount is a failure.
            EXPECT_LE(firings[i], expected[i] + kTickMs) << "firing " << i << describeFirings();
        }
    }

    // Streamed into the assertions above, where GoogleTest evaluates it only on a failure. Without
    // any firing it gives just "; fired at".
    [[nodiscard]] std::string describeFirings() const {
        std::ostringstream text;
        text << "; fired at";
        for (const Moment moment : firings) {
            text << ' ';
            testing::printMoment(moment, text);
        }
        return text.str();
    }

    // The order of these members matters: the alarm takes its time source from `fakeClock`, and
    // the ticker takes both, so each must be declared after what it uses.
    FakeClock fakeClock;
    AlarmClock alarm{fakeClock.source(), [] { return std::string(":"); }};
    Ticker ticker{fakeClock, alarm};
    std::vector<Moment> firings;
};

// One row: a single arming and every firing it must lead to. A missing firing and an extra one
// both fail, since the counts are compared too.
struct ArmedOnce {
    // Also becomes the end of the test's name, so it must be unique in its suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    TimeOfDay alarmTime;
    Moment armedAt;
    std::vector<Moment> firings; // over days 0, 1 and 2
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it, a failing row would be printed as raw bytes.
void PrintTo(const ArmedOnce& row, std::ostream* out) {
    *out << row.name;
}

// DayCycle already derives from ::testing::Test, so only the parameter interface is added, not
// TestWithParam. GoogleTest builds a new fixture for each row, so no firing or clock setting
// carries over. The leading "::" is needed because tumblin has a `testing` namespace of its own.
class LeftArmed : public DayCycle, public ::testing::WithParamInterface<ArmedOnce> {};

TEST_P(LeftArmed, FiresOnceADayAtTheFirstTickOfTheAlarmMinute) {
    startArmed(GetParam().armedAt, GetParam().alarmTime);
    // every tick of days 0, 1 and 2
    tickUntil(at(3, 0, 0));
    expectFiringsAt(GetParam().firings);
    // Firing must not disarm the alarm; the firings on the later days depend on that.
    EXPECT_TRUE(alarm.alarmEnabled());
}

// Arming inside the alarm minute waits for the next day: 14:30 armed at 14:30:20 first fires on
// day 1. With alarm second 30, arming at 14:30:10 is still before the match, so day 0 counts.
// Midnight differs: armed halfway through its window, it fires right then and again on days 1 and
// 2.
INSTANTIATE_TEST_SUITE_P(
    ArmedAt, LeftArmed,
    ::testing::Values(
        // from 10:00:00.000 a tick lands on 14:30:00.000 exactly
        ArmedOnce{"Before", {14, 30}, at(0, 10, 0), {at(0, 14, 30), at(1, 14, 30), at(2, 14, 30)}},
        ArmedOnce{"JustBefore",
                  {14, 30},
                  at(0, 14, 29, 59, 900),
                  {at(0, 14, 30), at(1, 14, 30), at(2, 14, 30)}},
        ArmedOnce{"InsideTheMinute", {14, 30}, at(0, 14, 30, 20), {at(1, 14, 30), at(2, 14, 30)}},
        ArmedOnce{"After", {14, 30}, at(0, 15, 0, 0, 33), {at(1, 14, 30), at(2, 14, 30)}},
        // midnight's alarm, as the switch arms it, whatever the engine's alarm second
        ArmedOnce{"MidnightInTheAfternoon",
                  kMidnightAlarm,
                  at(0, 15, 0, 0, 77),
                  {firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        ArmedOnce{"MidnightDuringItsMinute",
                  kMidnightAlarm,
                  firesAt(0, 0, 0, kAlarmWindowMs / 2),
                  {firesAt(0, 0, 0, kAlarmWindowMs / 2), firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        ArmedOnce{
            "OneAfterMidnightInTheAfternoon", {0, 1}, at(0, 15, 0), {at(1, 0, 1), at(2, 0, 1)}},
        ArmedOnce{
            "LastMinuteInsideIt", {23, 59}, at(0, 23, 59, 30), {at(1, 23, 59), at(2, 23, 59)}},
        ArmedOnce{"LastMinuteBefore",
                  {23, 59},
                  at(0, 10, 0, 0, 301),
                  {at(0, 23, 59), at(1, 23, 59), at(2, 23, 59)}},
        // with an alarm second the match starts at that second
        ArmedOnce{"AlarmSecond30",
                  {14, 30, 30},
                  at(0, 10, 0, 0, 5),
                  {at(0, 14, 30, 30), at(1, 14, 30, 30), at(2, 14, 30, 30)}},
        ArmedOnce{"AlarmSecond30InsideTheMinuteBeforeIt",
                  {14, 30, 30},
                  at(0, 14, 30, 10),
                  {at(0, 14, 30, 30), at(1, 14, 30, 30), at(2, 14, 30, 30)}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The local time jumps once: the system clock is set, daylight saving switches, or no tick comes
// for a while (the GUI thread blocked, the computer asleep), which the alarm cannot tell from a
// jump forward.
struct Jump {
    const char* name;
    TimeOfDay alarmTime;
    Moment armedAt;
    // Ticks run normally up to here; then the clock reads `to` at once. `to` may lie before or
    // after this moment.
    Moment from;
    Moment to;
    std::vector<Moment> firings; // over days 0 and 1
};

void PrintTo(const Jump& row, std::ostream* out) {
    *out << row.name;
}

class TimeJump : public DayCycle, public ::testing::WithParamInterface<Jump> {};

TEST_P(TimeJump, FiresAsTheNewTimeSays) {
    const Jump& row = GetParam();
    startArmed(row.armedAt, row.alarmTime);
    tickUntil(row.from);
    // No tick runs between the two moments, so the alarm sees only the times on either side. Going
    // from 14:00 to 15:00, no tick ever reads 14:30 on day 0.
    fakeClock.setMoment(row.to);
    // After a jump back, the repeated stretch is ticked through a second time, which is how an
    // alarm can come twice on one day.
    tickUntil(at(2, 0, 0));
    expectFiringsAt(row.firings);
}

// Once fired, a jump back into the minute does not fire again (14:30:40 to 14:30:10), but a jump
// to before it does (14:35 to 14:00, then 14:30 again). A jump forward into the minute fires on
// arrival, at 14:30:20. A minute jumped over is not made up later: from 14:29:59.800 to
// 14:31:00.200, the next firing is on day 1.
INSTANTIATE_TEST_SUITE_P(Jumps, TimeJump,
                         ::testing::Values(Jump{"SetBackAfterFiringToBeforeTheAlarm",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 14, 35),
                                                at(0, 14, 0),
                                                {at(0, 14, 30), at(0, 14, 30), at(1, 14, 30)}},
                                           Jump{"SetBackAfterFiringIntoTheMinute",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 14, 30, 40),
                                                at(0, 14, 30, 10),
                                                {at(0, 14, 30), at(1, 14, 30)}},
                                           Jump{"SetBackLaterIntoTheMinute",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 15, 0),
                                                at(0, 14, 30, 10),
                                                {at(0, 14, 30), at(1, 14, 30)}},
                                           Jump{"SetForwardPastTheMinute",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 14, 0),
                                                at(0, 15, 0),
                                                {at(1, 14, 30)}},
                                           Jump{"SetForwardIntoTheMinute",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 14, 0),
                                                at(0, 14, 30, 20),
                                                {at(0, 14, 30, 20), at(1, 14, 30)}},
                                           Jump{"NoTickDuringTheMinute",
                                                {14, 30},
                                                at(0, 10, 0, 0, 11),
                                                at(0, 14, 29, 59, 800),
                                                at(0, 14, 31, 0, 200),
                                                {at(1, 14, 30)}},
                                           Jump{"MidnightSetBackIntoItsMinute",
                                                kMidnightAlarm,
                                                at(0, 15, 0),
                                                firesAt(1, 0, 0, kAlarmWindowMs * 2 / 3),
                                                firesAt(1, 0, 0, kAlarmWindowMs / 6),
                                                {firesAt(1, 0, 0)}},
                                           // daylight saving: 03:00 summer time becomes 02:00
                                           // winter time, and back in spring
                                           Jump{"DaylightSavingRepeatsTheAlarmHour",
                                                {2, 30},
                                                at(0, 0, 10, 0, 3),
                                                at(0, 3, 0),
                                                at(0, 2, 0),
                                                {at(0, 2, 30), at(0, 2, 30), at(1, 2, 30)}},
                                           Jump{"DaylightSavingSkipsTheAlarmHour",
                                                {2, 30},
                                                at(0, 0, 10, 0, 3),
                                                at(0, 2, 0),
                                                at(0, 3, 0),
                                                {at(1, 2, 30)}}),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The switch goes off and, unless `onAt` is 0, on again with the same time, which sets the alarm
// time again before enabling it.
struct OffAndOn {
    const char* name;
    TimeOfDay alarmTime;
    Moment armedAt;
    Moment offAt;
    // Zero is taken as "never", so a row cannot ask for switching on at Moment 0.
    Moment onAt;
    std::vector<Moment> firings; // over days 0 and 1
};

void PrintTo(const OffAndOn& row, std::ostream* out) {
    *out << row.name;
}

class SwitchedOffAndOn : public DayCycle, public ::testing::WithParamInterface<OffAndOn> {};

TEST_P(SwitchedOffAndOn, FollowsTheAlarmTimeFromThenOn) {
    const OffAndOn& row = GetParam();
    startArmed(row.armedAt, row.alarmTime);
    tickUntil(row.offAt);
    // Only the enabled flag is cleared, as ShutdownTimer::switchOff does; the alarm time stays
    // set.
    alarm.setAlarmEnabled(false);
    if (row.onAt != 0) {
        // The clock goes on ticking while the alarm is off, so a row can let the alarm minute
        // begin unarmed and switch on inside it.
        tickUntil(row.onAt);
        arm(row.alarmTime);
    }
    // With `onAt` 0 this runs on with the alarm off, and the empty list then demands that nothing
    // fires up to the end.
    tickUntil(at(2, 0, 0));
    expectFiringsAt(row.firings);
}

// Switching on again inside the minute does not fire on that day, whether the alarm had fired
// already (off at 14:30:20, on at 14:30:30) or had been off when the minute began. Midnight
// differs here too: it fires at the start of its window, goes off a third of the way in, and fires
// a second time when armed again at the half.
INSTANTIATE_TEST_SUITE_P(
    Switch, SwitchedOffAndOn,
    ::testing::Values(OffAndOn{"OffBeforeTheMinute", {14, 30}, at(0, 10, 0), at(0, 14, 0), 0, {}},
                      OffAndOn{"OffAndOnBeforeTheMinute",
                               {14, 30},
                               at(0, 10, 0),
                               at(0, 14, 0),
                               at(0, 14, 29),
                               {at(0, 14, 30), at(1, 14, 30)}},
                      OffAndOn{"OffBeforeAndOnInsideTheMinute",
                               {14, 30},
                               at(0, 10, 0),
                               at(0, 14, 0),
                               at(0, 14, 30, 30),
                               {at(1, 14, 30)}},
                      OffAndOn{"OffAndOnInsideTheMinuteAfterFiring",
                               {14, 30},
                               at(0, 10, 0),
                               at(0, 14, 30, 20),
                               at(0, 14, 30, 30),
                               {at(0, 14, 30), at(1, 14, 30)}},
                      OffAndOn{"MidnightOffAndOnInsideItsMinuteAfterFiring",
                               kMidnightAlarm,
                               at(0, 15, 0, 0, 19),
                               firesAt(1, 0, 0, kAlarmWindowMs / 3),
                               firesAt(1, 0, 0, kAlarmWindowMs / 2),
                               {firesAt(1, 0, 0), firesAt(1, 0, 0, kAlarmWindowMs / 2)}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

} // namespace
} // namespace tumblin
