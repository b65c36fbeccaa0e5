// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace tumblin {

// A single-shot timer for the clock's tick: each start() has it fire once, `interval` later
// (a start while it waits begins the wait anew), on the thread's event loop.
//
// Restarting a QTimer registers a new timer in Qt's timer list, one allocation on every tick of
// the running program. Where Qt's event dispatcher runs GLib's main loop (on Linux, as Qt is
// built there), the timer is instead a source of that loop made once, whose deadline the loop
// asks for before each wait: restarting it sets a number, with no system call and no
// allocation. Under any other dispatcher it is a timer descriptor of the kernel that the loop
// watches, set anew with timerfd_settime; where none can be made, a QTimer.
class TickTimer : public QObject {
    Q_OBJECT
public:
    enum class Kind { LoopSource, TimerDescriptor, QtTimer };

    // The best kind that the current thread's event dispatcher can serve.
    explicit TickTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);
    // `kind` where the dispatcher serves it, else the next one it does (for tests).
    TickTimer(std::chrono::milliseconds interval, Kind kind, QObject* parent = nullptr);
    ~TickTimer() override;
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    [[nodiscard]] Kind kind() const { return kind_; }

    void start();
    void stop();

signals:
    void timedOut();

private:
    struct LoopSource;
    friend struct LoopSource;

    void descriptorExpired();
    void sourceDue();

    std::chrono::milliseconds interval_;
    Kind kind_ = Kind::QtTimer;
    // The loop's source and its deadline on GLib's monotonic clock (microseconds); armed_ is
    // false while it is stopped or has fired.
    LoopSource* source_ = nullptr;
    std::int64_t dueUs_ = 0;
    bool armed_ = false;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
};

} // namespace tumblin
