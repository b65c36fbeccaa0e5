// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/display_connection.hpp"

#include <QByteArray>
#include <QtGlobal>

namespace tumblin {

void prepareDisplayConnection() {
    // Qt's X11 backing store hands painted pixels to the X server through shared memory, and
    // before it paints a region again that the server may still be reading, it waits for a
    // round trip to the server. The tray animation repaints the same 16 x 16 pixels ten times a
    // second and the clock the same digits every second, so every one of those wake-ups would
    // block once more on the server and wake again. Sent in the request itself, such small
    // pictures cost a copy of a few kilobytes and no round trip. A setting the user made wins.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
    }
}

} // namespace tumblin
