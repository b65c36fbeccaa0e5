// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/shutdown_request.hpp"

#include <functional>

namespace tumblin::testing {

// Stands in for the operating system's power-off: it counts how often it was asked, and runs
// what a test hands it at each request (to look at the window at that moment, say).
class FakeShutdownRequest : public ShutdownRequest {
public:
    void requestPowerOff() override {
        ++requests;
        if (onRequest) {
            onRequest();
        }
    }

    int requests = 0;
    std::function<void()> onRequest;
};

} // namespace tumblin::testing
