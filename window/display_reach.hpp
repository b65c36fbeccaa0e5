// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace tumblin {

// Why the window could not be shown on any display that Qt will try for QT_QPA_PLATFORM
// `platforms` (a list as Qt reads it, "xcb;wayland"; empty: Qt's own choice, X11): a sentence
// naming each display tried and what failed, or an empty string when one of them answers, or
// when a platform other than X11 and Wayland is asked for (the program cannot check those, and
// leaves them to Qt). Run after chooseDisplayPlatform() and before the application object, which
// ends the process by abort() when no platform plugin starts.
[[nodiscard]] QString unreachableDisplays(const QByteArray& platforms);

} // namespace tumblin
