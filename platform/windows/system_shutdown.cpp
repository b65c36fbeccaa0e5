// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_shutdown.hpp"

#include <windows.h>

namespace tumblin {

namespace {

// Windows's own shutdown command, started as a separate program with its window hidden. WinExec
// returns once the command has started (it does not wait for it to end), and whether it could
// be started changes nothing for the caller: the result is not looked at.
class WindowsShutdown final : public ShutdownRequest {
public:
    void requestPowerOff() override { static_cast<void>(WinExec("shutdown.exe -s", SW_HIDE)); }
};

} // namespace

// The deadlines are for a request that waits for an answer; this one has none to wait for.
std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest(ShutdownDeadlines /*deadlines*/) {
    return std::make_unique<WindowsShutdown>();
}

} // namespace tumblin
