// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct xcb_connection_t;

namespace tumblin {

// Qt's own connection to the X server, or nullptr where the program does not run on Qt's xcb
// platform.
[[nodiscard]] xcb_connection_t* qtXcbConnection();

} // namespace tumblin
