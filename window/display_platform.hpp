// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace tumblin {

// The value of an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<QByteArray>(const char* name)>;

// The Qt platform plugins, in the order to try them, that the program asks for in the session
// that `environment` describes; nullopt where Qt's own choice stands (an X11 session, or a
// choice the user made in QT_QPA_PLATFORM).
[[nodiscard]] std::optional<QByteArray> chosenDisplayPlatform(const EnvironmentLookup& environment);

// Makes that choice for this process: run first in main(), before the application object picks
// its platform.
void chooseDisplayPlatform();

} // namespace tumblin
