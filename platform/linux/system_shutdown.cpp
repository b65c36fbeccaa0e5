// SPDX-License-Identifier: GPL-3.0-or-later
#include "system_shutdown.hpp"

#include "login_manager_power_off.hpp"
#include "session_manager_power_off.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tumblin {

namespace {

// One line on standard error, which a desktop session hands to its journal: the only trace a
// refused request leaves, since the window shows nothing.
void reportFailure(const PowerOffOutcome& outcome, const std::string& followedBy = {}) {
    std::string line = "tumblin: power-off request to " + outcome.service +
                       " failed: " + outcome.error.name + ": " + outcome.error.message + followedBy;
    // The message comes from the other side of the bus: it must not break the line.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line += '\n';
    // In one write where it fits (a pipe takes up to PIPE_BUF bytes whole), so that the lines
    // of requests that end together never mix.
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// The desktop's session manager first, so that the session's programs are asked to close (and
// may save) as Windows asks them; the login manager, which ends them without asking, where no
// session manager runs or the one that runs does not take the request in time.
void powerOff(const std::string& sessionBus, const std::string& systemBus,
              ShutdownDeadlines deadlines) {
    const DbusClock::time_point sessionStart = DbusClock::now();
    const std::optional<PowerOffOutcome> session = askSessionManagerToPowerOff(
        sessionBus, sessionStart + std::min(deadlines.connect, deadlines.sessionManager),
        sessionStart + deadlines.sessionManager);
    if (session && session->accepted) {
        return;
    }
    if (session) {
        reportFailure(*session, "; asking the login manager instead");
    }
    const DbusClock::time_point start = DbusClock::now();
    const PowerOffOutcome outcome =
        askLoginManagerToPowerOff(systemBus, start + deadlines.connect, start + deadlines.answer);
    if (!outcome.accepted) {
        reportFailure(outcome);
    }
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
            reportFailure(
                {false, "org.freedesktop.login1", {"tumblin.Error.NoThread", error.what()}});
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
