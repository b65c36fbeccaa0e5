// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tumblin {

// The clock a frame pump sleeps on. Tests give one that they move themselves.
class FrameClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    FrameClock() = default;
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    virtual ~FrameClock() = default;

    [[nodiscard]] virtual TimePoint now() const = 0;
    // Returns once the clock has reached `deadline`.
    virtual void sleepUntil(TimePoint deadline) = 0;
};

// CLOCK_MONOTONIC (std::steady_clock's), slept on with clock_nanosleep to an absolute deadline.
class SteadyFrameClock final : public FrameClock {
public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint deadline) override;
};

// Shows the tray icon's pictures from a thread of its own, so that a new picture, ten times a
// second, wakes only this thread and not the GUI thread's event loop: the thread sleeps to the
// next deadline, advances the animation and draws. Deadlines are absolute, one interval apart
// from the thread's start, so that the time a picture takes to draw never adds up; a deadline
// the thread slept through (the machine was busy) is skipped, not caught up in a burst.
//
// The thread draws with a lock held, which the caller (one thread, which also starts and stops
// the pump) takes to change or use what the thread draws with (pause()). The animation is the
// thread's from start() until stop() returns, and the caller's otherwise.
class TrayFramePump {
public:
    // `draw` shows picture `picture` of the animation (-1 for the first picture).
    using Draw = std::function<void(int picture)>;

    TrayFramePump(FrameClock& clock, Draw draw);
    TrayFramePump(const TrayFramePump&) = delete;
    TrayFramePump& operator=(const TrayFramePump&) = delete;
    // Waits for the thread to end, at most until its next deadline.
    ~TrayFramePump();

    // Starts showing new pictures, from a new thread one interval from now, or on the grid of a
    // thread that was stopped but has not woken since; nothing if running.
    void start(TrayAnimation& order);
    // Stops at once, without waiting for the thread: once this returns, the thread neither
    // draws nor touches the animation again. It ends when it next wakes.
    void stop();
    // While the lock returned is held, the thread does not draw.
    [[nodiscard]] std::unique_lock<std::mutex> pause() { return std::unique_lock(drawing_); }
    // One new picture on the calling thread, as the thread shows one at each deadline; only
    // while stopped, after a start(). For measuring the step.
    void step();

    [[nodiscard]] bool running() const { return running_; }
    // The picture shown, -1 for the first picture; current on any thread.
    [[nodiscard]] int shown() const { return shown_.load(std::memory_order_acquire); }

private:
    void run();

    FrameClock& clock_;
    const Draw draw_;
    std::thread thread_;
    // The caller's view: between start() and stop().
    bool running_ = false;
    // Guarded by drawing_: the thread's view, and what it draws with.
    std::mutex drawing_;
    bool stopping_ = false;
    bool ended_ = false;
    TrayAnimation* order_ = nullptr;
    std::atomic<int> shown_{-1};
};

} // namespace tumblin
