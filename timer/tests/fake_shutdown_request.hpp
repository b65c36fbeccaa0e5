#pragma once

#include "shutdown_request.hpp"

namespace tumblin::testing {

// Stands in for the operating system's power-off: it only counts how often it was asked.
class FakeShutdownRequest : public ShutdownRequest {
public:
    void requestPowerOff() override { ++requests; }

    int requests = 0;
};

} // namespace tumblin::testing
