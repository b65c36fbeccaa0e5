#pragma once

namespace tumblin {

// Settings for the connection to the display and the event loop that must be made before the
// application object opens them. Run first in main(). The display's are read by Qt's X11
// platform plugin only; under any other they change nothing.
void prepareDisplayConnection();

} // namespace tumblin
