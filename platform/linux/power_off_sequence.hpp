// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/dbus_client.hpp"
#include "platform/linux/login_manager_power_off.hpp"
#include "platform/system_shutdown.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tumblin {

// What one power-off request is made of, each step given in, so that the order of the steps and
// the deadlines they get can be followed on a clock of the caller's.
struct PowerOffSteps {
    std::function<DbusClock::time_point()> now;
    // askSessionManagerToPowerOff() on the session bus: nothing where no session manager runs.
    std::function<std::optional<PowerOffOutcome>(DbusClock::time_point connectedBy,
                                                 DbusClock::time_point answeredBy)>
        askSessionManager;
    // askLoginManagerToPowerOff() on the system bus.
    std::function<PowerOffOutcome(DbusClock::time_point connectedBy,
                                  DbusClock::time_point answeredBy)>
        askLoginManager;
    // One line for standard error, without its newline.
    std::function<void(std::string line)> report;
};

// The desktop's session manager first, so that the session's programs are asked to close (and
// may save) as Windows asks them. A request it has taken is its own: its answer is awaited up to
// the session manager's deadline, and the user's Cancel in its dialog is final (one line says
// so). The login manager, which ends the programs without asking, is asked only where no
// session manager runs, the one that runs knows none of its desktop's requests, refuses, or has
// not answered by the deadline; then with deadlines of its own, counted from then.
void powerOffInTurn(const PowerOffSteps& steps, const ShutdownDeadlines& deadlines);

} // namespace tumblin
