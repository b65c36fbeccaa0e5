#pragma once

#include "shutdown_request.hpp"

#include <chrono>
#include <memory>

namespace tumblin {

// How long one power-off request may take.
struct ShutdownDeadlines {
    // To reach the bus and be greeted: far more than a loaded bus needs.
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    // To the answer, connecting included: long enough for the user to type a password into
    // the desktop's authorisation prompt.
    std::chrono::milliseconds answer = std::chrono::minutes(5);
};

// The operating system's power-off request: on Linux the login manager's PowerOff over the
// system D-Bus, on Windows "shutdown.exe -s" with its window hidden. A request that fails is
// reported with one line on standard error.
[[nodiscard]] std::unique_ptr<ShutdownRequest>
makeSystemShutdownRequest(ShutdownDeadlines deadlines = {});

} // namespace tumblin
