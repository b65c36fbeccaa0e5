// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tumblin {

// Asks the operating system to power the computer off. An implementation returns at once, never
// makes the caller wait for the outcome and shows nothing; a failure changes nothing for the
// caller (an implementation may note it where the user can look it up later, such as standard
// error).
class ShutdownRequest {
public:
    virtual ~ShutdownRequest() = default;
    virtual void requestPowerOff() = 0;
};

} // namespace tumblin
