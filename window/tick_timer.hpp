// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class QSocketNotifier;

namespace tumblin {

// A single-shot timer for the clock's tick: each start() has it fire once, `interval` later
// (a start while it waits begins the wait anew). It is a timer file descriptor of the kernel
// that the event loop watches: setting it again is one timerfd_settime, where restarting a
// QTimer registers a new timer in Qt's timer list, one allocation on every tick of the running
// program. Where no timer descriptor can be made, a QTimer does the same.
class TickTimer : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~TickTimer() override;

    void start();
    void stop();

signals:
    void timedOut();

private:
    void expired();

    std::chrono::milliseconds interval_;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
};

} // namespace tumblin
