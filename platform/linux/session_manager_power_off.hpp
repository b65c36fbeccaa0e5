// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/dbus_client.hpp"
#include "platform/linux/login_manager_power_off.hpp"

#include <optional>
#include <string>

namespace tumblin {

// Asks the desktop's session manager on the session bus at `sessionBus` to end the session and
// power the machine off, the way the desktop's own menu does: the session's programs are asked
// to close first, so that one with unsaved work may ask to save or hold the power-off, as
// Windows lets them. Which desktop it is comes from the names that have an owner on the bus, and
// how each desktop is asked from its routes (platform/linux/session_manager_routes.cpp: Plasma,
// MATE, Cinnamon and GNOME, Xfce, LXQt).
// Blocks until the session manager answers, at most until `answeredBy`; reaching the bus must
// be done by `connectedBy` as well. Nothing when no session bus can be reached or none of these
// names has an owner there: then there is no session manager to ask, and the caller asks the
// login manager. Otherwise the outcome of the one request that was taken, cancelled by the user
// in GNOME's dialog (`cancelled`) or refused, or, where the session manager that runs knows none
// of its desktop's requests, the last of those answers.
[[nodiscard]] std::optional<PowerOffOutcome>
askSessionManagerToPowerOff(const std::string& sessionBus, DbusClock::time_point connectedBy,
                            DbusClock::time_point answeredBy);

} // namespace tumblin
