#include "display_connection.hpp"

namespace tumblin {

// The Windows platform needs nothing before the application object exists.
void prepareDisplayConnection() {}

} // namespace tumblin
