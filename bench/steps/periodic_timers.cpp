// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/steps/periodic_timers.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QTimerEvent>

namespace tumblin::bench {

// Finds timers by asking the calling thread's event dispatcher which ones are registered for an
// object and its descendants, so that one can then be triggered by hand with a synthetic event;
// without a dispatcher the list is empty.
QList<PeriodicTimer> timersWithInterval(QObject* root, int intervalMs) {
    QList<PeriodicTimer> found;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        return found;
    }
    QList<QObject*> objects = root->findChildren<QObject*>();
    // findChildren() leaves out the object it is called on.
    objects.prepend(root);
    for (QObject* object : objects) {
        for (const auto& timer : dispatcher->registeredTimers(object)) {
            if (timer.interval == intervalMs) {
                found.append({object, timer.timerId, timer.interval});
            }
        }
    }
    return found;
}

void fire(const PeriodicTimer& timer) {
    QTimerEvent event(timer.timerId);
    QCoreApplication::sendEvent(timer.receiver, &event);
}

} // namespace tumblin::bench
