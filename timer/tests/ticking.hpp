// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/tests/fake_clock.hpp"

#include <cstdint>

namespace tumblin::testing {

// The spacing of the shutdown timer's ticks.
inline constexpr std::int64_t kTickMs = kTickInterval.count();

// The shutdown timer's tick on fake time: a check every 450 ms of elapsed time, whatever the local
// clock is set to in between, as the front end's timer counts elapsed time and not the clock.
class Ticker {
public:
    Ticker(FakeClock& clock, AlarmClock& alarm) : clock_(clock), alarm_(alarm) {}

    // Lets time run on until the local clock shows `end`, running every tick that comes before.
    // What the test does next happens at `end`, between two ticks.
    void runUntil(Moment end) {
        while (clock_.moment() + untilNextTick_ < end) {
            clock_.advance(untilNextTick_);
            alarm_.check();
            untilNextTick_ = kTickMs;
        }
        if (end > clock_.moment()) {
            untilNextTick_ -= end - clock_.moment();
            clock_.setMoment(end);
        }
    }

private:
    FakeClock& clock_;
    AlarmClock& alarm_;
    std::int64_t untilNextTick_ = kTickMs;
};

} // namespace tumblin::testing
