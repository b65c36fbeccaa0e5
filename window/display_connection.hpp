#pragma once

namespace tumblin {

// Settings for the connection to the display that must be made before the application object
// opens it. Run first in main().
void prepareDisplayConnection();

} // namespace tumblin
