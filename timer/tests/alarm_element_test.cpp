// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/alarm_clock.hpp"
#include "timer/convert_error.hpp"
#include "timer/tests/fake_clock.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tumblin {
namespace {

using testing::at;
using testing::FakeClock;

// A clock whose pending flag is stale on purpose: it was last worked out at 12:00 for an alarm at
// 13:00 (true), and the local time has since moved on to 14:00, where working it out again would
// give false. So any step that re-evaluates it shows.
class AlarmElement : public ::testing::Test {
protected:
    // The order of these three steps makes the flag stale. setAlarmHour() works pending out while
    // the clock reads 12:00, and moving the clock afterwards does not touch the flag, because the
    // alarm reads the time only through its source.
    AlarmElement() {
        fakeClock.setMoment(at(0, 12, 0));
        alarm.setAlarmHour(13);
        fakeClock.setMoment(at(0, 14, 0));
    }

    // Declared before `alarm`, whose initializer calls fakeClock.source(). That source holds a
    // pointer to this clock, so the clock must also outlive the alarm, which the reverse order of
    // destruction ensures.
    FakeClock fakeClock;
    std::string separator = ":";
    // The lambda returns the member's value at the time of the call, so a test can switch the
    // separator after the alarm has been built.
    AlarmClock alarm{fakeClock.source(), [this] { return separator; }};
};

// The clock reads 14:00 here, so 00:00 has already passed today. Pending is still expected to be
// true, in line with the midnight exception that PendingUpdate checks below.
TEST_F(AlarmElement, StartsAtMidnightDisabledAndPending) {
    const AlarmClock fresh{fakeClock.source(), [] { return std::string(":"); }};
    EXPECT_EQ(fresh.alarmTime(), (TimeOfDay{0, 0, kAlarmSecond, 0}));
    EXPECT_FALSE(fresh.alarmEnabled());
    EXPECT_TRUE(fresh.alarmPending());
}

struct Rejected {
    const char* name;
    // With -1 the fixture's own 13:00 stays in place, which is why the rows for the second expect
    // "13:0" in their messages.
    int presetHour; // set before the rejected value, -1 for none
    int element;
    std::int32_t value;
    const char* separator;
    std::string message;
};

// The text of a rejected hour or minute: `hourAndMinute` as the message shows them, then the
// separator and the stored second, the fresh clock's.
std::string rejectedText(const char* hourAndMinute, const char* separator) {
    // For "24:0" and ":" this gives "'24:0:", then kAlarmSecond, then the closing words. Rows that
    // reject a second can't use it, since there the rejected value stands in place of
    // kAlarmSecond.
    return "'" + std::string(hourAndMinute) + separator + std::to_string(kAlarmSecond) +
           "' is not a valid time";
}

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as Rejected. A failure then shows the row's name instead of its raw bytes.
void PrintTo(const Rejected& row, std::ostream* out) {
    *out << row.name;
}

// AlarmElement is already a ::testing::Test, so only WithParamInterface is added; TestWithParam
// would bring in a second Test base.
class AlarmElementRejects : public AlarmElement, public ::testing::WithParamInterface<Rejected> {};

TEST_P(AlarmElementRejects, WithTheTimeInTheMessageAndChangesNothing) {
    const Rejected& row = GetParam();
    if (row.presetHour >= 0) {
        // Stored at 06:00, when it was still ahead, and then left stale again.
        fakeClock.setMoment(at(0, 6, 0));
        // For hour 7, pending becomes true at 06:00 and would come out false if it were worked out
        // again at 23:00.
        alarm.setAlarmHour(row.presetHour);
        fakeClock.setMoment(at(0, 23, 0));
    }
    const TimeOfDay before = alarm.alarmTime();
    // Without a true flag at this point, the last check of the test could not tell an untouched
    // flag from a re-evaluated one.
    ASSERT_TRUE(alarm.alarmPending());
    // Changed only now, after the alarm was built with ":", so the "." rows pass only if the
    // message uses the separator current at the time of the error.
    separator = row.separator;

    try {
        alarm.setAlarmElement(row.element, row.value);
        // Reached only when nothing was thrown. It records a failure and lets the checks below run
        // as well.
        ADD_FAILURE() << "value " << row.value << " was accepted";
    } catch (const ConvertError& error) {
        EXPECT_EQ(std::string(error.what()), row.message);
    }
    EXPECT_EQ(alarm.alarmTime(), before);
    EXPECT_TRUE(alarm.alarmPending());
}

// An hour of 256 would turn into a valid 0 if it were narrowed to eight bits before the range
// check, and 300 would show up as 44 in the message. The INT32 limits check that extreme values
// are printed in full.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, AlarmElementRejects,
    ::testing::Values(
        Rejected{"Hour24", -1, AlarmClock::Hour, 24, ":", rejectedText("24:0", ":")},
        Rejected{"HourMinus1", -1, AlarmClock::Hour, -1, ":", rejectedText("-1:0", ":")},
        Rejected{"Hour256", -1, AlarmClock::Hour, 256, ":", rejectedText("256:0", ":")},
        Rejected{"Hour300", -1, AlarmClock::Hour, 300, ":", rejectedText("300:0", ":")},
        Rejected{"HourMin", -1, AlarmClock::Hour, INT32_MIN, ":",
                 rejectedText("-2147483648:0", ":")},
        Rejected{"Minute60AfterHour7", 7, AlarmClock::Minute, 60, ":", rejectedText("7:60", ":")},
        Rejected{"MinuteMinus1AfterHour23", 23, AlarmClock::Minute, -1, ":",
                 rejectedText("23:-1", ":")},
        Rejected{"Second60", -1, AlarmClock::Second, 60, ":", "'13:0:60' is not a valid time"},
        Rejected{"SecondMax", -1, AlarmClock::Second, INT32_MAX, ":",
                 "'13:0:2147483647' is not a valid time"},
        Rejected{"DotSeparator", 7, AlarmClock::Hour, 24, ".", rejectedText("24.0", ".")},
        Rejected{"DotSeparatorMinute", 7, AlarmClock::Minute, 75, ".", rejectedText("7.75", ".")},
        // A separator of two UTF-8 bytes is one character, both times whole.
        Rejected{"MiddleDotSeparator", 7, AlarmClock::Second, 60, "\u00b7",
                 "'7\u00b70\u00b760' is not a valid time"}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct Stored {
    const char* name;
    int element;
    std::int32_t value;
    TimeOfDay alarmTime;
    bool pending; // at 14:00
};

void PrintTo(const Stored& row, std::ostream* out) {
    *out << row.name;
}

class AlarmElementStores : public AlarmElement, public ::testing::WithParamInterface<Stored> {};

TEST_P(AlarmElementStores, TheValueAndReevaluatesPending) {
    // Pending enters this call as a stale true, so a row expecting false passes only if storing
    // the value works the flag out again at 14:00.
    alarm.setAlarmElement(GetParam().element, GetParam().value);
    EXPECT_EQ(alarm.alarmTime(), GetParam().alarmTime);
    EXPECT_EQ(alarm.alarmPending(), GetParam().pending);
}

// Hour0 is pending at 14:00 only through the midnight exception, while Hour23 is simply still
// ahead. SameHourAgain stores the 13 already there and still expects false, so a setter that
// skipped unchanged values would fail. Minute59 gives 13:59, which is also past.
INSTANTIATE_TEST_SUITE_P(
    RangeEdges, AlarmElementStores,
    ::testing::Values(Stored{"Hour0", AlarmClock::Hour, 0, {0, 0, kAlarmSecond, 0}, true},
                      Stored{"Hour23", AlarmClock::Hour, 23, {23, 0, kAlarmSecond, 0}, true},
                      Stored{
                          "SameHourAgain", AlarmClock::Hour, 13, {13, 0, kAlarmSecond, 0}, false},
                      Stored{"Minute0", AlarmClock::Minute, 0, {13, 0, kAlarmSecond, 0}, false},
                      Stored{"Minute59", AlarmClock::Minute, 59, {13, 59, kAlarmSecond, 0}, false},
                      Stored{"Second0", AlarmClock::Second, 0, {13, 0, 0, 0}, false},
                      Stored{"Second59", AlarmClock::Second, 59, {13, 0, 59, 0}, false}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST_F(AlarmElement, UnknownElementNumberDoesNothing) {
    for (const int element : {0, 4, -1, 1000}) {
        // 0 is in range for an hour, a minute and a second, while 999 and -5 are out of range for
        // all three. An unknown element must therefore neither store a value nor throw.
        for (const std::int32_t value : {0, 30, 999, -5}) {
            EXPECT_NO_THROW(alarm.setAlarmElement(element, value));
            EXPECT_EQ(alarm.alarmTime(), (TimeOfDay{13, 0, kAlarmSecond, 0}));
            // One alarm serves all the passes and nothing in the loops sets pending back to true,
            // so a single re-evaluation would show in every later pass too.
            EXPECT_TRUE(alarm.alarmPending()) << "element " << element << " re-evaluated pending";
        }
    }
}

TEST_F(AlarmElement, EnablingReevaluatesNothing) {
    alarm.setAlarmEnabled(true);
    EXPECT_TRUE(alarm.alarmPending());
    alarm.setAlarmEnabled(false);
    EXPECT_TRUE(alarm.alarmPending());
}

// The hour goes in before the minute, so in between the alarm time is the new hour with the old
// minute, and pending already follows that time.
struct HourThenMinute {
    const char* name;
    int oldMinute;
    bool pendingAfterHour;
    int newMinute;
    bool pendingAfterMinute;
};

void PrintTo(const HourThenMinute& row, std::ostream* out) {
    *out << row.name;
}

class HourAlone : public AlarmElement, public ::testing::WithParamInterface<HourThenMinute> {};

TEST_P(HourAlone, ReevaluatesPendingAgainstTheOldMinute) {
    const HourThenMinute& row = GetParam();
    // This also re-evaluates pending, at 14:00, but that result is not checked; the next setter
    // replaces it after the clock has moved.
    alarm.setAlarmMinute(row.oldMinute);
    // The clock stands exactly on the alarm second, so an old minute of 30 makes now and the alarm
    // time equal, and equal counts as not pending.
    fakeClock.setMoment(at(0, 14, 30, kAlarmSecond));

    alarm.setAlarmHour(14);
    EXPECT_EQ(alarm.alarmTime(), (TimeOfDay{14, row.oldMinute, kAlarmSecond, 0}));
    EXPECT_EQ(alarm.alarmPending(), row.pendingAfterHour);

    alarm.setAlarmMinute(row.newMinute);
    EXPECT_EQ(alarm.alarmPending(), row.pendingAfterMinute);
}

// In the first row the alarm goes from 14:45, still ahead of 14:30, to 14:15, already past, so
// pending turns from true to false. The second row runs the other way. The third starts at
// equality and becomes pending one minute later.
INSTANTIATE_TEST_SUITE_P(At1430, HourAlone,
                         ::testing::Values(HourThenMinute{"OldMinuteLater", 45, true, 15, false},
                                           HourThenMinute{"OldMinuteEarlier", 15, false, 45, true},
                                           HourThenMinute{"OldMinuteNow", 30, false, 31, true}),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// Pending is "now earlier than the alarm time", to the millisecond, or the alarm at midnight
// (its minute at the alarm second, as the program arms it).
struct PendingRow {
    TimeOfDay now;
    TimeOfDay alarmTime;
    bool pending;
};

void PrintTo(const PendingRow& row, std::ostream* out) {
    *out << "now ";
    // The overloads in this unnamed namespace hide the one for TimeOfDay from ordinary lookup; it
    // is found through the namespace of its argument.
    PrintTo(row.now, out);
    *out << " alarm ";
    PrintTo(row.alarmTime, out);
}

class PendingUpdate : public ::testing::TestWithParam<PendingRow> {};

TEST_P(PendingUpdate, ComparesToTheMillisecond) {
    const PendingRow& row = GetParam();
    // The row's time of day serves as a moment on day 0, and the clock then stands still, so all
    // the setters below see the same time.
    FakeClock fakeClock{row.now.msSinceMidnight()};
    AlarmClock alarm{fakeClock.source(), [] { return std::string(":"); }};
    alarm.setAlarmHour(row.alarmTime.hour);
    alarm.setAlarmMinute(row.alarmTime.minute);
    // A new alarm has kAlarmSecond as its second, so rows with second 0 need it set explicitly. No
    // setter is called for the milliseconds.
    alarm.setAlarmSecond(row.alarmTime.second);
    alarm.layoutApplied();
    EXPECT_EQ(alarm.alarmPending(), row.pending);
}

// Around 14:30 the flag is true one millisecond before and false from the exact moment on.
// kMidnightAlarm stays pending even at 23:59:59.999, whereas 00:01 follows the ordinary
// comparison: true at 00:00, false at 00:01 sharp.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PendingUpdate,
    ::testing::Values(PendingRow{{14, 29, 59, 999}, {14, 30, 0, 0}, true},
                      PendingRow{{14, 30, 0, 0}, {14, 30, 0, 0}, false},
                      PendingRow{{14, 30, 0, 1}, {14, 30, 0, 0}, false},
                      PendingRow{{0, 0, 0, 0}, {14, 30, 0, 0}, true},
                      PendingRow{{23, 59, 59, 999}, {14, 30, 0, 0}, false},
                      PendingRow{{0, 0, 0, 0}, kMidnightAlarm, true},
                      PendingRow{TimeOfDay::fromMsSinceMidnight(kMidnightAlarm.msSinceMidnight() +
                                                                testing::kAlarmWindowMs / 2),
                                 kMidnightAlarm, true},
                      PendingRow{{23, 59, 59, 999}, kMidnightAlarm, true},
                      PendingRow{{0, 0, 0, 0}, {0, 1, 0, 0}, true},
                      PendingRow{{0, 1, 0, 0}, {0, 1, 0, 0}, false}));

} // namespace
} // namespace tumblin
