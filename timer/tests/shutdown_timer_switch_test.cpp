// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_shutdown_request.hpp"
#include "timer/alarm_clock.hpp"
#include "timer/convert_error.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/tests/fake_clock.hpp"
#include "timer/tests/ticking.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tumblin {
namespace {

using testing::at;
using testing::FakeClock;
using testing::FakeShutdownRequest;
using testing::firesAt;
using testing::kAlarmWindowMs;
using testing::kTickMs;
using testing::Moment;
using testing::notAValidArmedTime;

// A freshly started window at `startAt`: alarm 00:00 at the alarm second, disabled, pending,
// caption "Включить". The caption follows what the switch handlers return, as the window does, so
// it keeps its text when a handler throws. The firings are the ticks that report one, apart from
// the power-off requests they make.
class ArmingTest : public ::testing::Test {
protected:
    void startAt(Moment moment) {
        fakeClock.setMoment(moment);
        timer.emplace(
            fakeClock.source(), [] { return std::string(":"); }, shutdown);
    }

    [[nodiscard]] const AlarmClock& alarm() const { return timer->alarm(); }

    // The message of the error that ended the handler, if one did.
    std::optional<std::string> switchOn(std::string_view hours, std::string_view minutes) {
        try {
            caption = timer->switchOn(hours, minutes);
        } catch (const ConvertError& error) {
            return std::string(error.message());
        }
        return std::nullopt;
    }

    void switchOff() { caption = timer->switchOff(); }

    void tickUntil(Moment end) { ticker.runUntil(end); }

    FakeClock fakeClock;
    FakeShutdownRequest shutdown;
    std::optional<ShutdownTimer> timer;
    std::string_view caption = kCaptionWhileDisarmed;
    std::vector<Moment> firings;
    testing::Ticker ticker{fakeClock, [this] {
                               if (timer->tick([](FaceRedraw) {}).alarmFired) {
                                   firings.push_back(fakeClock.moment());
                               }
                           }};
};

struct FailedArming {
    const char* name;
    const char* hours;
    const char* minutes;
    std::string message;
    TimeOfDay alarmTimeAfter;
    bool pendingAfter; // at 15:00
};

void PrintTo(const FailedArming& row, std::ostream* out) {
    *out << row.name;
}

class ArmingFails : public ArmingTest, public ::testing::WithParamInterface<FailedArming> {};

TEST_P(ArmingFails, AtTheFirstBadStepAndKeepsTheStepsBefore) {
    const FailedArming& row = GetParam();
    startAt(at(0, 15, 0));

    EXPECT_EQ(switchOn(row.hours, row.minutes), row.message);
    EXPECT_EQ(alarm().alarmTime(), row.alarmTimeAfter);
    EXPECT_EQ(alarm().alarmPending(), row.pendingAfter);
    EXPECT_FALSE(alarm().alarmEnabled());
    EXPECT_EQ(caption, "Включить");

    // The switch is still on; turning it off and on with good texts arms as usual.
    switchOff();
    EXPECT_EQ(caption, "Включить");
    EXPECT_FALSE(alarm().alarmEnabled());
    EXPECT_EQ(switchOn("16", "05"), std::nullopt);
    EXPECT_EQ(caption, "Выключить");
    EXPECT_EQ(alarm().alarmTime(), (TimeOfDay{16, 5, kAlarmSecond, 0}));
    EXPECT_TRUE(alarm().alarmEnabled());
    EXPECT_EQ(shutdown.requests, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ArmingFails,
    ::testing::Values(
        // 1: the hours text; nothing changes
        FailedArming{"EmptyHours",
                     "",
                     "00",
                     "'' is not a valid integer value",
                     {0, 0, kAlarmSecond, 0},
                     true},
        FailedArming{"HoursWithBlanks",
                     " 7 ",
                     "00",
                     "' 7 ' is not a valid integer value",
                     {0, 0, kAlarmSecond, 0},
                     true},
        // 2: the hour out of range, shown with the stored minute and second; nothing changes
        FailedArming{
            "Hour24", "24", "00", notAValidArmedTime("24:0"), {0, 0, kAlarmSecond, 0}, true},
        FailedArming{
            "HourMinus1", "-1", "00", notAValidArmedTime("-1:0"), {0, 0, kAlarmSecond, 0}, true},
        FailedArming{
            "Hour300", "300", "00", notAValidArmedTime("300:0"), {0, 0, kAlarmSecond, 0}, true},
        FailedArming{
            "HourHexFF", "$FF", "00", notAValidArmedTime("255:0"), {0, 0, kAlarmSecond, 0}, true},
        // 3: the minutes text; the hour stays stored and pending follows it (07:00 has passed)
        FailedArming{"BadMinutes",
                     "7",
                     "3O",
                     "'3O' is not a valid integer value",
                     {7, 0, kAlarmSecond, 0},
                     false},
        FailedArming{"EmptyMinutes",
                     "7",
                     "",
                     "'' is not a valid integer value",
                     {7, 0, kAlarmSecond, 0},
                     false},
        // 4: the minute out of range, shown with the new hour
        FailedArming{
            "Minute60", "7", "60", notAValidArmedTime("7:60"), {7, 0, kAlarmSecond, 0}, false},
        FailedArming{"MinuteMinus1",
                     "23",
                     "-1",
                     notAValidArmedTime("23:-1"),
                     {23, 0, kAlarmSecond, 0},
                     true}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

struct GoodArming {
    const char* name;
    const char* hours;
    const char* minutes;
    TimeOfDay alarmTime;
};

void PrintTo(const GoodArming& row, std::ostream* out) {
    *out << row.name;
}

class ArmingSucceeds : public ArmingTest, public ::testing::WithParamInterface<GoodArming> {};

TEST_P(ArmingSucceeds, SetsTheAlarmAndEnablesIt) {
    startAt(at(0, 15, 0));
    EXPECT_EQ(switchOn(GetParam().hours, GetParam().minutes), std::nullopt);
    EXPECT_EQ(caption, "Выключить");
    EXPECT_EQ(alarm().alarmTime(), GetParam().alarmTime);
    EXPECT_TRUE(alarm().alarmEnabled());
    EXPECT_EQ(shutdown.requests, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ArmingSucceeds,
    ::testing::Values(GoodArming{"StartTexts", "00", "00", {0, 0, kAlarmSecond, 0}},
                      GoodArming{"LastMinute", "23", "59", {23, 59, kAlarmSecond, 0}},
                      GoodArming{"Hex", "$17", "0x3B", {23, 59, kAlarmSecond, 0}},
                      GoodArming{"BlankAndSign", " 7", "+5", {7, 5, kAlarmSecond, 0}},
                      GoodArming{"ZeroForms", "-0", "007", {0, 7, kAlarmSecond, 0}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST_F(ArmingTest, SwitchingOffOnlyDisables) {
    startAt(at(0, 15, 0));
    ASSERT_EQ(switchOn("16", "00"), std::nullopt);
    // Pending was worked out at 15:00; from 17:00 on, working it out again would clear it.
    fakeClock.setMoment(at(0, 17, 0));

    switchOff();
    EXPECT_EQ(caption, "Включить");
    EXPECT_FALSE(alarm().alarmEnabled());
    EXPECT_EQ(alarm().alarmTime(), (TimeOfDay{16, 0, kAlarmSecond, 0}));
    EXPECT_TRUE(alarm().alarmPending());
    EXPECT_EQ(shutdown.requests, 0);
}

// The firing requests one power-off and changes nothing else: the alarm stays enabled at its
// time, and pending no more, as the check that fired it left it.
TEST_F(ArmingTest, FiringRequestsOnePowerOffAndStaysArmed) {
    startAt(at(0, 15, 0));
    ASSERT_EQ(switchOn("16", "00"), std::nullopt);
    ASSERT_TRUE(alarm().alarmPending());

    tickUntil(firesAt(0, 16, 0, kAlarmWindowMs / 2));
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(shutdown.requests, 1);
    EXPECT_TRUE(alarm().alarmEnabled());
    EXPECT_EQ(alarm().alarmTime(), (TimeOfDay{16, 0, kAlarmSecond, 0}));
    EXPECT_FALSE(alarm().alarmPending());
    EXPECT_EQ(caption, "Выключить");
}

TEST_F(ArmingTest, StartTextsArmedInTheAfternoonPowerOffAfterMidnight) {
    startAt(at(0, 15, 0, 0, 123));
    ASSERT_EQ(switchOn("00", "00"), std::nullopt);

    tickUntil(at(0, 23, 59, 59, 999));
    EXPECT_EQ(shutdown.requests, 0);
    tickUntil(at(1, 0, 5));
    EXPECT_EQ(shutdown.requests, 1);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_GE(firings[0], firesAt(1, 0, 0));
    EXPECT_LE(firings[0], firesAt(1, 0, 0) + kTickMs);
}

TEST_F(ArmingTest, LastMinuteArmedInsideItPowersOffTheNextDay) {
    startAt(firesAt(0, 23, 59, kAlarmWindowMs / 2));
    ASSERT_EQ(switchOn("23", "59"), std::nullopt);

    tickUntil(at(1, 23, 58, 59));
    EXPECT_EQ(shutdown.requests, 0);
    tickUntil(at(2, 0, 0));
    EXPECT_EQ(shutdown.requests, 1);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_GE(firings[0], firesAt(1, 23, 59));
    EXPECT_LE(firings[0], firesAt(1, 23, 59) + kTickMs);
}

// The rules of the alarm time 00:00, as the user meets them: texts typed, the switch flipped (and
// perhaps flipped off and on again), the alarm second left as the fresh window has it. 00:00 is
// the one alarm time that is always pending: it powers off at the first tick of every day, and
// at the first tick after it is armed inside its own minute. Every other minute, armed inside
// it, waits for the next day.
struct MidnightRow {
    const char* name;
    const char* hours;
    const char* minutes;
    Moment armedAt;
    // Flipped off at the first moment and on again at the second, or not at all.
    std::optional<std::pair<Moment, Moment>> flippedAgain;
    std::vector<Moment> requests; // over days 0 to 2, each within a tick after the moment
};

void PrintTo(const MidnightRow& row, std::ostream* out) {
    *out << row.name;
}

class MidnightThroughTheSwitch : public ArmingTest,
                                 public ::testing::WithParamInterface<MidnightRow> {};

TEST_P(MidnightThroughTheSwitch, PowersOffAsTheMidnightRulesSay) {
    const MidnightRow& row = GetParam();
    startAt(row.armedAt);
    ASSERT_EQ(switchOn(row.hours, row.minutes), std::nullopt);
    if (row.flippedAgain) {
        tickUntil(row.flippedAgain->first);
        switchOff();
        tickUntil(row.flippedAgain->second);
        ASSERT_EQ(switchOn(row.hours, row.minutes), std::nullopt);
    }
    tickUntil(at(2, 23, 0));

    EXPECT_EQ(shutdown.requests, static_cast<int>(row.requests.size()));
    ASSERT_EQ(firings.size(), row.requests.size());
    for (std::size_t i = 0; i < firings.size(); ++i) {
        EXPECT_GE(firings[i], row.requests[i]) << "request " << i;
        EXPECT_LE(firings[i], row.requests[i] + kTickMs) << "request " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MidnightThroughTheSwitch,
    ::testing::Values(
        MidnightRow{"InTheAfternoon",
                    "00",
                    "00",
                    at(0, 15, 0, 0, 123),
                    std::nullopt,
                    {firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        MidnightRow{"JustBeforeMidnight",
                    "0",
                    "0",
                    at(0, 23, 59, 59, 900),
                    std::nullopt,
                    {firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        MidnightRow{"AtItsFirstMoment",
                    "00",
                    "00",
                    firesAt(0, 0, 0),
                    std::nullopt,
                    {firesAt(0, 0, 0), firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        MidnightRow{"InsideItsMinute",
                    "00",
                    "00",
                    firesAt(0, 0, 0, kAlarmWindowMs / 2),
                    std::nullopt,
                    {firesAt(0, 0, 0, kAlarmWindowMs / 2), firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        MidnightRow{"AtItsLastSecond",
                    "00",
                    "00",
                    firesAt(0, 0, 0, kAlarmWindowMs - 500),
                    std::nullopt,
                    {firesAt(0, 0, 0, kAlarmWindowMs - 500), firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        // Fired, flipped off and on again inside the minute: it is pending again, and fires again.
        MidnightRow{"FlippedAgainInsideItsMinute",
                    "00",
                    "00",
                    firesAt(0, 0, 0, kAlarmWindowMs / 6),
                    std::pair{firesAt(0, 0, 0, kAlarmWindowMs / 3),
                              firesAt(0, 0, 0, kAlarmWindowMs * 2 / 3)},
                    {firesAt(0, 0, 0, kAlarmWindowMs / 6), firesAt(0, 0, 0, kAlarmWindowMs * 2 / 3),
                     firesAt(1, 0, 0), firesAt(2, 0, 0)}},
        // Flipped off in the evening and on again after midnight's minute: the next day.
        MidnightRow{"FlippedOffOverMidnight",
                    "00",
                    "00",
                    at(0, 15, 0),
                    std::pair{at(0, 23, 0), at(1, 0, 1)},
                    {firesAt(2, 0, 0)}},
        // The minute after 00:00 follows the rule of every other minute.
        MidnightRow{"OneMinutePastInsideIt",
                    "00",
                    "01",
                    firesAt(0, 0, 1, kAlarmWindowMs / 2),
                    std::nullopt,
                    {firesAt(1, 0, 1), firesAt(2, 0, 1)}},
        MidnightRow{"OneMinutePastBefore",
                    "00",
                    "01",
                    at(0, 0, 0, 30),
                    std::nullopt,
                    {firesAt(0, 0, 1), firesAt(1, 0, 1), firesAt(2, 0, 1)}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST_F(ArmingTest, LeftArmedPowersOffAgainEachDay) {
    startAt(at(0, 10, 0, 0, 42));
    ASSERT_EQ(switchOn("14", "30"), std::nullopt);

    tickUntil(at(3, 0, 0));
    EXPECT_EQ(shutdown.requests, 3);
    EXPECT_EQ(caption, "Выключить");
    EXPECT_TRUE(alarm().alarmEnabled());
}

} // namespace
} // namespace tumblin
