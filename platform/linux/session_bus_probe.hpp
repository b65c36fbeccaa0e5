// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/dbus_client.hpp"

#include <string>

namespace tumblin {

// What the session bus answered when asked, by a deadline, for what a Qt program connects to it
// for: whether it takes a client at all (Hello), and where the accessibility bus is.
struct SessionBusAnswer {
    // The bus answered Hello: Qt's own connection to it will not wait long.
    bool answered = false;
    // Why it did not, where it did not.
    DbusError error;
    // Where the session's accessibility launcher (org.a11y.Bus) is on the bus with accessibility
    // switched on (org.a11y.Status: IsEnabled or ScreenReaderEnabled, or `accessibilityAlwaysOn`),
    // and its accessibility bus answers Hello too: that bus's address. Empty otherwise.
    std::string accessibilityBusAddress;
};

// Asks the bus at `address` all of that, each step by the deadline, with our own connection. The
// accessibility launcher is asked only where it runs already: it is never started for us.
[[nodiscard]] SessionBusAnswer askSessionBus(const std::string& address, bool accessibilityAlwaysOn,
                                             DbusClock::time_point deadline);

} // namespace tumblin
