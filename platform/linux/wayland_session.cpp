// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland_session.hpp"

#include <cstdlib>
#include <cstring>

namespace tumblin {

bool isWaylandSession(const char* waylandDisplay, const char* sessionType) {
    // A session's programs learn of a Wayland compositor from WAYLAND_DISPLAY; a login manager
    // that starts a Wayland session also says so in XDG_SESSION_TYPE (the compositor's socket
    // then has its default name). An empty WAYLAND_DISPLAY names no compositor.
    return (waylandDisplay != nullptr && *waylandDisplay != '\0') ||
           (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0);
}

bool isWaylandSession() {
    return isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

} // namespace tumblin
