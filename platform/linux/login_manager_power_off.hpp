// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/dbus_client.hpp"

#include <string>

namespace tumblin {

// How one attempt to have the machine powered off ended: accepted by the service it asked, or
// the reason why not.
struct PowerOffOutcome {
    bool accepted = false;
    // Not accepted because the user cancelled it in the service's own dialog: a decision, not a
    // failure, and no one else is to be asked instead.
    bool cancelled = false;
    // Whom it asked, for the report: "org.freedesktop.login1".
    std::string service;
    DbusError error;
};

// org.freedesktop.login1.Manager.PowerOff(interactive = true) on the system bus
// (DBUS_SYSTEM_BUS_ADDRESS, or the default one). Blocks until the login manager answers, at
// most until `answeredBy`; reaching the bus and saying Hello must be done by `connectedBy`.
// The connection stays open until the answer: the login manager looks the caller up on the bus
// before it acts, and refuses a caller that has gone.
[[nodiscard]] PowerOffOutcome askLoginManagerToPowerOff(DbusClock::time_point connectedBy,
                                                        DbusClock::time_point answeredBy);
// The same on the bus at `systemBusAddress`, for a caller that has read the address already (on
// its own thread: the environment is not to be read while another thread may change it).
[[nodiscard]] PowerOffOutcome askLoginManagerToPowerOff(const std::string& systemBusAddress,
                                                        DbusClock::time_point connectedBy,
                                                        DbusClock::time_point answeredBy);

} // namespace tumblin
