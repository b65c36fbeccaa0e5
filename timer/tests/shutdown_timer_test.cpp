// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_shutdown_request.hpp"
#include "timer/convert_error.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/tests/fake_clock.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tumblin {
namespace {

using testing::at;
using testing::FakeClock;
using testing::FakeShutdownRequest;
using testing::firesAt;

// The engine on a fake clock with a fixed separator, as a front end sees it.
class ShutdownTimerTest : public ::testing::Test {
protected:
    ShutdownTimer::TickOutcome tick() {
        return engine.tick([this](FaceRedraw redraw) {
            // What the front end would draw, and what the power-off had seen by then.
            drawn.push_back({redraw, engine.shownTime(), shutdown.requests});
        });
    }

    struct Drawn {
        FaceRedraw redraw;
        ShownTime shown;
        int powerOffsBefore;
    };

    FakeClock clock{at(0, 10, 20, 30)};
    FakeShutdownRequest shutdown;
    ShutdownTimer engine{clock.source(), [] { return std::string(":"); }, shutdown};
    std::vector<Drawn> drawn;
};

TEST_F(ShutdownTimerTest, TicksAreSpacedByFourHundredFiftyMilliseconds) {
    EXPECT_EQ(kTickInterval.count(), 450);
}

TEST_F(ShutdownTimerTest, FaceStartsAtTheTimeOfConstruction) {
    EXPECT_EQ(engine.shownTime(), (ShownTime{10, 20, 30}));
    EXPECT_FALSE(engine.alarm().alarmEnabled());
}

// Each tick names what the face redraws and brings the display memory up to date; a redraw of
// the whole face leaves the memory to the paint, which reads the time itself.
TEST_F(ShutdownTimerTest, TickNamesTheRedrawAndUpdatesTheDisplayMemory) {
    struct Case {
        testing::Moment now;
        FaceRedraw redraw;
        ShownTime shownAfter;
    };
    const std::vector<Case> cases{
        {at(0, 10, 20, 30, 400), FaceRedraw::None, {10, 20, 30}},
        {at(0, 10, 20, 31), FaceRedraw::SecondCells, {10, 20, 31}},
        {at(0, 10, 21, 31), FaceRedraw::MinuteCells, {10, 21, 31}},
        {at(0, 10, 22, 0), FaceRedraw::MinuteAndSecondCells, {10, 22, 0}},
        {at(0, 11, 0, 0), FaceRedraw::AllCells, {10, 22, 0}},
    };
    for (const Case& c : cases) {
        clock.setMoment(c.now);
        drawn.clear();
        const ShutdownTimer::TickOutcome outcome = tick();
        ASSERT_EQ(drawn.size(), 1U);
        EXPECT_EQ(drawn.front().redraw, c.redraw);
        EXPECT_EQ(outcome.redraw, c.redraw);
        EXPECT_FALSE(outcome.alarmFired);
        EXPECT_EQ(engine.shownTime(), c.shownAfter);
    }
}

TEST_F(ShutdownTimerTest, ShowingTheTimeNowTellsWhetherTheMinuteChanged) {
    clock.setMoment(at(0, 10, 20, 59));
    EXPECT_FALSE(engine.showTimeNow());
    EXPECT_EQ(engine.shownTime(), (ShownTime{10, 20, 59}));
    clock.setMoment(at(0, 11, 20, 59));
    EXPECT_TRUE(engine.showTimeNow());
    EXPECT_EQ(engine.shownTime(), (ShownTime{11, 20, 59}));
}

TEST_F(ShutdownTimerTest, SwitchingOnArmsAndSwitchingOffDisarms) {
    EXPECT_EQ(engine.switchOn("23", "$3B"), kCaptionWhileArmed);
    EXPECT_TRUE(engine.alarm().alarmEnabled());
    EXPECT_EQ(engine.alarm().alarmHour(), 23);
    EXPECT_EQ(engine.alarm().alarmMinute(), 59);
    EXPECT_EQ(engine.switchOff(), kCaptionWhileDisarmed);
    EXPECT_FALSE(engine.alarm().alarmEnabled());
    EXPECT_EQ(shutdown.requests, 0);
}

// The hour already taken stays taken when the minutes fail, and the alarm stays disabled.
TEST_F(ShutdownTimerTest, ABadFieldThrowsAndKeepsWhatWasDone) {
    EXPECT_THROW(engine.switchOn("7", "x"), ConvertError);
    EXPECT_EQ(engine.alarm().alarmHour(), 7);
    EXPECT_FALSE(engine.alarm().alarmEnabled());
    try {
        engine.switchOn("7", "60");
        FAIL() << "no error for minute 60";
    } catch (const ConvertError& error) {
        EXPECT_EQ(std::string(error.message()), testing::notAValidArmedTime("7:60"));
    }
}

// The face is drawn before the alarm check: the tick that fires shows the alarm minute, and the
// power-off is requested after the drawing, once, within that tick.
TEST_F(ShutdownTimerTest, TheFaceIsDrawnBeforeTheAlarmFires) {
    clock.setMoment(at(0, 10, 20, 59, 900));
    engine.switchOn("10", "21");
    tick();

    clock.setMoment(firesAt(0, 10, 21, 300));
    drawn.clear();
    const ShutdownTimer::TickOutcome firing = tick();
    EXPECT_TRUE(firing.alarmFired);
    EXPECT_EQ(shutdown.requests, 1);
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn.front().shown, (ShownTime{10, 21, kAlarmSecond}));
    EXPECT_EQ(drawn.front().powerOffsBefore, 0);

    clock.setMoment(firesAt(0, 10, 21, 750));
    EXPECT_FALSE(tick().alarmFired);
    EXPECT_EQ(shutdown.requests, 1);
}

// A tick reads the local time once, for its face and its alarm check alike (each read of the
// local time looks at the time zone), whether the alarm is off, waiting, or fires in that tick.
TEST_F(ShutdownTimerTest, ATickReadsTheTimeOnce) {
    struct Case {
        const char* name;
        bool armed;
        testing::Moment moment;
    };
    for (const Case& c : {Case{"disarmed", false, at(0, 10, 20, 31)},
                          Case{"armed, waiting", true, at(0, 10, 20, 32)},
                          Case{"armed, firing", true, firesAt(0, 10, 21, 300)},
                          Case{"armed, after firing", true, firesAt(0, 10, 21, 1000)}}) {
        SCOPED_TRACE(c.name);
        if (c.armed) {
            engine.switchOn("10", "21");
        } else {
            engine.switchOff();
        }
        clock.setMoment(c.moment);
        const int before = clock.reads();
        tick();
        EXPECT_EQ(clock.reads() - before, 1);
    }
    EXPECT_EQ(shutdown.requests, 1);
}

TEST_F(ShutdownTimerTest, ADisarmedAlarmDoesNotFire) {
    engine.switchOn("10", "21");
    engine.switchOff();
    clock.setMoment(firesAt(0, 10, 21, 300));
    EXPECT_FALSE(tick().alarmFired);
    EXPECT_EQ(shutdown.requests, 0);
}

} // namespace
} // namespace tumblin
