#pragma once

#include "shutdown_request.hpp"

#include <memory>

namespace tumblin {

// The operating system's power-off request: on Linux the login manager's PowerOff over the
// system D-Bus, on Windows "shutdown.exe -s" with its window hidden.
[[nodiscard]] std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest();

} // namespace tumblin
