// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/tray_frame_pump.hpp"

#include <cerrno>
#include <ctime>
#include <utility>

namespace tumblin {

// Runs a thread that sleeps to a deadline, takes the drawing lock, and then either ends, if a stop
// was asked for, or advances the animation and hands the picture to the draw callback. start() and
// stop() set the flags under that same lock, so a quick stop and start keeps the sleeping thread,
// while a thread that has ended is joined and replaced. The destructor stops the pump and waits
// for the thread.
void SteadyFrameClock::sleepUntil(TimePoint deadline) {
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    timespec at{};
    at.tv_sec = static_cast<std::time_t>(seconds.count());
    at.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    // An absolute deadline: a signal's interruption resumes towards the same moment.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

TrayFramePump::TrayFramePump(FrameClock& clock, Draw draw)
    : clock_(clock), draw_(std::move(draw)) {}

TrayFramePump::~TrayFramePump() {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TrayFramePump::start(TrayAnimation& order) {
    if (running_) {
        return;
    }
    running_ = true;
    {
        const std::lock_guard lock(drawing_);
        order_ = &order;
        shown_.store(order.shown(), std::memory_order_release);
        if (thread_.joinable() && !ended_) {
            // Stopped but still asleep: it goes on.
            stopping_ = false;
            return;
        }
    }
    if (thread_.joinable()) {
        // It has ended: this returns at once.
        thread_.join();
    }
    // No lock is needed: the old thread, if there was one, has been joined.
    stopping_ = false;
    ended_ = false;
    thread_ = std::thread([this] { run(); });
}

void TrayFramePump::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    const std::lock_guard lock(drawing_);
    stopping_ = true;
}

void TrayFramePump::step() {
    const int picture = order_->advance();
    shown_.store(picture, std::memory_order_release);
    draw_(picture);
}

void TrayFramePump::run() {
    constexpr auto kInterval = TrayAnimation::kFrameInterval;
    FrameClock::TimePoint deadline = clock_.now() + kInterval;
    for (;;) {
        clock_.sleepUntil(deadline);
        {
            const std::lock_guard lock(drawing_);
            if (stopping_) {
                ended_ = true;
                return;
            }
            step();
        }
        const FrameClock::TimePoint drawn = clock_.now();
        // Keeps to the original grid: with an interval of 100 ms, a deadline of 300 and a drawing
        // finished at 520 make 600 the next one.
        while (deadline <= drawn) {
            deadline += kInterval;
        }
    }
}

} // namespace tumblin
