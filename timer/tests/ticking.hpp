// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/tests/fake_clock.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace tumblin::testing {

// The spacing of the shutdown timer's ticks.
inline constexpr std::int64_t kTickMs = kTickInterval.count();

// The shutdown timer's tick on fake time: a tick every 450 ms of elapsed time, whatever the local
// clock is set to in between, as the front end's timer counts elapsed time and not the clock.
class Ticker {
public:
    // Each tick is `tick`.
    Ticker(FakeClock& clock, std::function<void()> tick) : clock_(clock), tick_(std::move(tick)) {}
    // Each tick is the alarm check alone.
    Ticker(FakeClock& clock, AlarmClock& alarm) : Ticker(clock, [&alarm] { alarm.check(); }) {}

    // Lets time run on until the local clock shows `end`, running every tick that comes before.
    // What the test does next happens at `end`, between two ticks.
    void runUntil(Moment end) {
        while (clock_.moment() + untilNextTick_ < end) {
            clock_.advance(untilNextTick_);
            tick_();
            untilNextTick_ = kTickMs;
        }
        if (end > clock_.moment()) {
            untilNextTick_ -= end - clock_.moment();
            clock_.setMoment(end);
        }
    }

private:
    FakeClock& clock_;
    std::function<void()> tick_;
    std::int64_t untilNextTick_ = kTickMs;
};

} // namespace tumblin::testing
