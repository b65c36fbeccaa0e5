// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11/qt_xcb_connection.hpp"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace tumblin {

// Asks for Qt's X11 interface only once the platform name matches; the connection stays Qt's, so
// callers must not close it.
xcb_connection_t* qtXcbConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace tumblin
