// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/session_bus_gate.hpp"

namespace tumblin {

SessionBusGate& SessionBusGate::instance() {
    // Made on first use and never destroyed: objects that outlive the event loop may still ask.
    static auto* const gate = new SessionBusGate;
    return *gate;
}

QDBusConnection SessionBusGate::connection() const {
    return bus_.has_value() ? *bus_ : QDBusConnection::sessionBus();
}

void SessionBusGate::openWith(const QDBusConnection& bus) {
    if (open_) {
        return;
    }
    bus_ = bus;
    open_ = true;
    emit opened();
}

} // namespace tumblin
