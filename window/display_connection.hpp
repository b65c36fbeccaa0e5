// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tumblin {

// Settings for the connection to the display that must be made before the application object
// opens it. Run first in main(). They are read by Qt's X11 platform plugin only; under any
// other they change nothing.
void prepareDisplayConnection();

} // namespace tumblin
