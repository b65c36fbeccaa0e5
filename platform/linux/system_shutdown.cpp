// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_shutdown.hpp"

#include "platform/linux/login_manager_power_off.hpp"
#include "platform/linux/power_off_report.hpp"
#include "platform/linux/power_off_sequence.hpp"
#include "platform/linux/session_manager_power_off.hpp"

#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tumblin {

namespace {

// The request on the real clock and buses. Its reports go to standard error, which a desktop
// session hands to its journal: the only trace a refused or cancelled request leaves, since the
// window shows nothing.
void powerOff(const std::string& sessionBus, const std::string& systemBus,
              ShutdownDeadlines deadlines) {
    powerOffInTurn(
        {[] { return DbusClock::now(); },
         [&sessionBus](DbusClock::time_point connectedBy, DbusClock::time_point answeredBy) {
             return askSessionManagerToPowerOff(sessionBus, connectedBy, answeredBy);
         },
         [&systemBus](DbusClock::time_point connectedBy, DbusClock::time_point answeredBy) {
             return askLoginManagerToPowerOff(systemBus, connectedBy, answeredBy);
         },
         [](std::string line) { writeReportLine(std::move(line)); }},
        deadlines);
}

// Each request on a thread of its own, so that the caller, the GUI thread, never waits for the
// bus: requestPowerOff() returns at once, and a bus or login manager that is missing, slow or
// silent costs only that thread, which gives up at its deadline. Nothing is made before the
// first request: no connection, no thread.
class LinuxShutdown final : public ShutdownRequest {
public:
    explicit LinuxShutdown(ShutdownDeadlines deadlines) : deadlines_(deadlines) {}

    void requestPowerOff() override {
        // Not joined: the program may end while a request still waits for its answer, and the
        // thread touches nothing but its own connection and standard error.
        try {
            // The addresses are read here: the environment belongs to the GUI thread.
            std::thread(powerOff, sessionBusAddress(), systemBusAddress(), deadlines_).detach();
        } catch (const std::system_error& error) {
            writeReportLine(failureLine({false,
                                         false,
                                         "org.freedesktop.login1",
                                         {"tumblin.Error.NoThread", error.what()}}));
        }
    }

private:
    ShutdownDeadlines deadlines_;
};

} // namespace

std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest(ShutdownDeadlines deadlines) {
    return std::make_unique<LinuxShutdown>(deadlines);
}

} // namespace tumblin
