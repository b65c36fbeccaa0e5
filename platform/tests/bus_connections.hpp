// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>
#include <unistd.h>

namespace tumblin::testing {

// How many connections this process holds on the observer's bus, the observer left out: a
// request that has ended holds none.
inline int connectionsOfThisProcess(const QDBusConnection& observer) {
    int count = 0;
    const QStringList names = observer.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (name.startsWith(u':') && name != observer.baseService() &&
            observer.interface()->servicePid(name).value() == static_cast<uint>(getpid())) {
            ++count;
        }
    }
    return count;
}

} // namespace tumblin::testing
