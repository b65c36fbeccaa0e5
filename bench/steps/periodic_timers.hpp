// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <functional>

class QObject;

namespace tumblin::bench {

// A running timer of some object: a QTimer, or a timer the object started for itself.
struct PeriodicTimer {
    QObject* receiver = nullptr;
    int timerId = 0;
    int intervalMs = 0;
};

// The running timers of `root` and of every object below it whose interval is `intervalMs`.
[[nodiscard]] QList<PeriodicTimer> timersWithInterval(QObject* root, int intervalMs);

// Delivers one timer event to the timer's object, as the event loop does when the interval has
// passed, so the timer's work runs once now (for a QTimer: its timeout signal).
void fire(const PeriodicTimer& timer);

} // namespace tumblin::bench
