// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/display_reach.hpp"

#include <QStringList>
#include <QtGlobal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tumblin {

namespace {

// The X server that DISPLAY names accepts a connection (with the XAUTHORITY credentials).
QString x11Failure() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no X display is named (DISPLAY is not set)");
    }
    // With null arguments xcb_connect reads DISPLAY and its screen by itself; the copy above
    // serves the empty check and the message. It returns an object even when the connection fails,
    // so the error query decides, and the disconnect is due in both cases.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        return QStringLiteral("the X display \"%1\" cannot be opened")
            .arg(QString::fromLocal8Bit(display));
    }
    return {};
}

// The Wayland compositor's socket accepts a connection: WAYLAND_DISPLAY, "wayland-0" by default,
// in XDG_RUNTIME_DIR unless it is a path of its own. A socket handed over in WAYLAND_SOCKET is
// taken as it is.
QString waylandFailure() {
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return {};
    }
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    const bool named = !name.isEmpty();
    if (!named) {
        name = QByteArrayLiteral("wayland-0");
    }
    QByteArray path = name;
    // A bare name is resolved against the runtime directory: "wayland-1" with
    // XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/wayland-1. A name that starts with a
    // slash is used unchanged and needs no runtime directory.
    if (!name.startsWith('/')) {
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        if (runtimeDir.isEmpty()) {
            return QStringLiteral("no Wayland display can be found (XDG_RUNTIME_DIR is not set)");
        }
        path = runtimeDir + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool reached = false;
    // Strictly less, so that at least one zero byte of the zeroed address stays behind the path as
    // its terminator: where sun_path holds 108 bytes, 107 characters still fit. A longer path is
    // never tried and counts as unreachable.
    if (static_cast<std::size_t>(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket >= 0) {
            reached =
                ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(socket);
        }
    }
    if (reached) {
        return {};
    }
    // Reached only after the default name has failed too, so the message points to the missing
    // variable rather than to a name the user never gave.
    if (!named) {
        return QStringLiteral("no Wayland display is named (WAYLAND_DISPLAY is not set)");
    }
    return QStringLiteral("the Wayland display \"%1\" cannot be reached")
        .arg(QString::fromLocal8Bit(name));
}

} // namespace

QString unreachableDisplays(const QByteArray& platforms) {
    const QByteArray list = platforms.isEmpty() ? QByteArrayLiteral("xcb") : platforms;
    QStringList failures;
    for (const QByteArray& entry : list.split(';')) {
        // A plugin's options follow its name after a colon ("xcb:nomitshm").
        const qsizetype colon = entry.indexOf(':');
        const QByteArray plugin = (colon < 0 ? entry : entry.first(colon)).trimmed();
        QString failure;
        if (plugin == "xcb") {
            failure = x11Failure();
        } else if (plugin.startsWith("wayland")) {
            failure = waylandFailure();
        } else if (!plugin.isEmpty()) {
            // Ends the whole check, even when displays earlier in the list have failed: Qt may
            // still start this plugin.
            return {};
        } else {
            // An empty entry, as in "xcb;;wayland", names no plugin and adds no failure.
            continue;
        }
        if (failure.isEmpty()) {
            return {};
        }
        // Several entries can lead to one probe: "wayland;wayland-egl" tries the same socket
        // twice, and its sentence is listed once.
        if (!failures.contains(failure)) {
            failures.append(failure);
        }
    }
    return QStringLiteral("no display to show the window on: %1")
        .arg(failures.join(QStringLiteral("; ")));
}

} // namespace tumblin
