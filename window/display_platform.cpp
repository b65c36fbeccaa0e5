// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/display_platform.hpp"

#include "platform/linux/wayland_session.hpp"

#include <QtGlobal>

// In a Wayland session the window can be shown in two ways:
// - through Xwayland, the X server that Wayland compositors run for X11 programs, where the
//   window is an X11 window like any other: it opens at its designed position with a fixed
//   size, and the window manager tells the program when the window is minimised, so that the
//   program can hide it to the notification area and bring it back from there;
// - natively, where the compositor alone places the window (a client cannot ask for a
//   position) and never tells a client that its window was minimised or put aside (Wayland's
//   shell protocol has no such state); the program can then only make sure that an activation
//   of its icon brings the window back.
// So where an X server is named (DISPLAY), the program runs through it, and falls back to the
// native path when that server cannot be reached (Qt tries the plugins of the list in order);
// where none is named it runs natively. In an X11 session, Qt's own choice is the X11 plugin and
// nothing is changed; a plugin the user chose in QT_QPA_PLATFORM is always kept.

namespace tumblin {

namespace {
bool nonEmpty(const std::optional<QByteArray>& value) {
    return value.has_value() && !value->isEmpty();
}
} // namespace

std::optional<QByteArray> chosenDisplayPlatform(const EnvironmentLookup& environment) {
    if (nonEmpty(environment("QT_QPA_PLATFORM"))) {
        return std::nullopt;
    }
    const std::optional<QByteArray> waylandDisplay = environment("WAYLAND_DISPLAY");
    const std::optional<QByteArray> sessionType = environment("XDG_SESSION_TYPE");
    if (!isWaylandSession(waylandDisplay.has_value() ? waylandDisplay->constData() : nullptr,
                          sessionType.has_value() ? sessionType->constData() : nullptr)) {
        return std::nullopt;
    }
    if (nonEmpty(environment("DISPLAY"))) {
        return QByteArrayLiteral("xcb;wayland");
    }
    return QByteArrayLiteral("wayland");
}

void chooseDisplayPlatform() {
    const std::optional<QByteArray> platform =
        chosenDisplayPlatform([](const char* name) -> std::optional<QByteArray> {
            if (!qEnvironmentVariableIsSet(name)) {
                return std::nullopt;
            }
            return qgetenv(name);
        });
    if (platform.has_value()) {
        qputenv("QT_QPA_PLATFORM", *platform);
    }
}

} // namespace tumblin
