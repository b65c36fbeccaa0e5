// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland_session.hpp"

#include <gtest/gtest.h>

using namespace tumblin;

namespace {

// The rows fill these fields by position, and the first three share a type, so reordering them
// would still compile.
struct SessionCase {
    const char* what;
    // Null means not set; an empty string is tested separately and names no socket.
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
};

} // namespace

// Either value suffices: "wayland-1" beside "x11" gives true, while "" leaves the decision to the
// session type.
TEST(WaylandSession, NamedByTheCompositorsSocketOrTheSessionType) {
    const SessionCase cases[] = {
        {"nothing set", nullptr, nullptr, false},
        {"an X11 session", nullptr, "x11", false},
        {"the compositor's socket", "wayland-0", nullptr, true},
        {"the socket in an X11-typed session (a nested compositor)", "wayland-1", "x11", true},
        {"the session type alone", nullptr, "wayland", true},
        {"an empty socket name names no compositor", "", nullptr, false},
        {"an empty socket name in a Wayland session", "", "wayland", true},
        {"the session type is matched whole", nullptr, "wayland-x", false},
        {"a tty session", nullptr, "tty", false},
    };
    for (const SessionCase& c : cases) {
        // A mismatch doesn't stop the loop; the row's text identifies it.
        EXPECT_EQ(isWaylandSession(c.waylandDisplay, c.sessionType), c.wayland) << c.what;
    }
}
