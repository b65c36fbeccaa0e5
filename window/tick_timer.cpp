// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/tick_timer.hpp"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tumblin {

TickTimer::TickTimer(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), interval_(interval),
      // The monotonic clock, as Qt's timers: setting the wall clock moves no tick.
      descriptor_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (descriptor_ < 0) {
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        fallback_.setInterval(interval_);
        connect(&fallback_, &QTimer::timeout, this, &TickTimer::timedOut);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TickTimer::expired);
}

TickTimer::~TickTimer() {
    if (descriptor_ >= 0) {
        notifier_.reset();
        close(descriptor_);
    }
}

void TickTimer::start() {
    if (descriptor_ < 0) {
        fallback_.start();
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval_);
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(seconds.count());
    due.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(interval_ - seconds).count());
    // A relative time, counted from now: from the end of the tick that restarts it.
    timerfd_settime(descriptor_, 0, &due, nullptr);
}

void TickTimer::stop() {
    if (descriptor_ < 0) {
        fallback_.stop();
        return;
    }
    // Disarming also drops an expiry not yet read, so a stopped timer fires no more.
    const itimerspec disarmed{};
    timerfd_settime(descriptor_, 0, &disarmed, nullptr);
}

void TickTimer::expired() {
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was set again or stopped after it woke the event loop.
    if (read(descriptor_, &expirations, sizeof expirations) !=
            static_cast<ssize_t>(sizeof expirations) ||
        expirations == 0) {
        return;
    }
    emit timedOut();
}

} // namespace tumblin
