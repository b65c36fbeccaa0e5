// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tumblin {

// One way of asking a desktop's session manager for the power-off: which desktop's session it
// belongs to, and the call.
struct SessionRoute {
    // The name whose owner shows that this desktop's session runs.
    const char* sessionName;
    const char* destination;
    const char* path;
    const char* interface;
    const char* member;
    // Arguments, all int32: KDE's old logout(confirm, type, mode).
    std::vector<std::int32_t> integers;
    // Xfce's allow_save.
    std::optional<bool> flag;
    // Whether the bus may start the destination for the call: Plasma starts plasma-shutdown,
    // which owns org.kde.Shutdown, only when it is called. Nothing else is started: a desktop
    // that is installed but not running must not be woken up.
    bool autoStart;
    // The error this request is answered with when the user cancels the power-off in the
    // desktop's dialog; null where the desktop's answer never says so. Only GNOME's Shutdown()
    // waits for the dialog: gnome-session 43 answers a Cancel with GIO's G_IO_ERROR_CANCELLED
    // as GDBus sends an error it has no D-Bus name for. Xfce, LXQt, MATE and Plasma answer as
    // soon as they begin to end the session; a program that then holds the logout, or the
    // user's Cancel in a program's save dialog, stops it inside the session, after the answer.
    const char* cancelledError = nullptr;

    // The call's D-Bus signature: the integers, then the flag.
    [[nodiscard]] std::string signature() const {
        return std::string(integers.size(), 'i') + (flag ? "b" : "");
    }
};

// Every desktop's way, in the order they are tried: the first whose session runs and that
// knows the request is the one asked. A desktop that offers a newer request and keeps an older
// one has the newer one first.
[[nodiscard]] const std::vector<SessionRoute>& sessionManagerRoutes();

} // namespace tumblin
