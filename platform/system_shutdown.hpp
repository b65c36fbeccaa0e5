// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/shutdown_request.hpp"

#include <chrono>
#include <memory>

namespace tumblin {

// How long one power-off request may take.
struct ShutdownDeadlines {
    // To reach the bus and be greeted: far more than a loaded bus needs.
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    // To the answer, connecting included: long enough for the user to type a password into
    // the desktop's authorisation prompt.
    std::chrono::milliseconds answer = std::chrono::minutes(5);
    // To the desktop session manager's answer, connecting included. Most answer as soon as
    // they have begun to end the session; GNOME's answers only when the user has cancelled its
    // power-off dialog (or when the session has ended), and the dialog goes ahead by itself
    // after a minute. Only one that has not answered by then is passed over for the login
    // manager.
    std::chrono::milliseconds sessionManager = std::chrono::minutes(5);
};

// The operating system's power-off request. It returns at once and never keeps the caller
// waiting; a request that fails, or that the user cancels in the desktop's dialog, is reported
// with one line on standard error. On Linux it asks the desktop session manager on the session
// D-Bus where one runs and takes it, else the login manager's PowerOff over the system D-Bus
// (platform/linux/power_off_sequence.hpp).
[[nodiscard]] std::unique_ptr<ShutdownRequest>
makeSystemShutdownRequest(ShutdownDeadlines deadlines = {});

} // namespace tumblin
