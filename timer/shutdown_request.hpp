#pragma once

namespace tumblin {

// Asks the operating system to power the computer off. An implementation returns at once, never
// waits for the outcome, shows nothing and ignores any failure.
class ShutdownRequest {
public:
    virtual ~ShutdownRequest() = default;
    virtual void requestPowerOff() = 0;
};

} // namespace tumblin
