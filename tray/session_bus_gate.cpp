#include "session_bus_gate.hpp"

namespace tumblin {

SessionBusGate& SessionBusGate::instance() {
    // Made on first use and never destroyed: objects that outlive the event loop may still ask.
    static auto* const gate = new SessionBusGate;
    return *gate;
}

void SessionBusGate::openNow() {
    if (open_) {
        return;
    }
    open_ = true;
    emit opened();
}

} // namespace tumblin
