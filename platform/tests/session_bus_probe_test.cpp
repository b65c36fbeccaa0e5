// SPDX-License-Identifier: GPL-3.0-or-later
// The session bus's probe against a private session bus (DBUS_SESSION_BUS_ADDRESS, set by
// tests/private_bus.sh run --session) with Debian's own accessibility launcher on it, and against
// a socket that holds its callers as a stopped bus daemon does.
#include "platform/linux/session_bus_probe.hpp"
#include "platform/tests/unix_listener.hpp"
#include "tests/support/system_bus_guard.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using tumblin::askSessionBus;
using tumblin::DbusClock;
using tumblin::SessionBusAnswer;

constexpr auto kGenerous = 10s;
constexpr auto kLateness = 2s;
constexpr char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";

std::string sessionBus() {
    return std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// A property of the launcher's org.a11y.Status, set as Orca and the desktop's settings set it.
void setStatus(const char* property, bool value) {
    const std::string command =
        std::string("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                    "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:") +
        property + " variant:boolean:" + (value ? "true" : "false") + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

bool launcherOnBus() {
    return std::system("dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                       "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                       "string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'") == 0;
}

// at-spi-bus-launcher on the session bus, with its settings in GSettings' memory backend (never
// the user's), stopped at the end.
class AccessibilityLauncher {
public:
    AccessibilityLauncher() {
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        char* const argv[] = {const_cast<char*>(kLauncher),
                              const_cast<char*>("--launch-immediately"), nullptr};
        if (::posix_spawn(&pid_, kLauncher, nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
    }
    ~AccessibilityLauncher() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    AccessibilityLauncher(const AccessibilityLauncher&) = delete;
    AccessibilityLauncher& operator=(const AccessibilityLauncher&) = delete;

    [[nodiscard]] bool startedWithin(std::chrono::seconds limit) const {
        const auto end = DbusClock::now() + limit;
        while (pid_ > 0 && DbusClock::now() < end) {
            if (launcherOnBus()) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

TEST(SessionBusProbe, WithoutLauncherTheBusAnswersAndNamesNoAccessibilityBus) {
    const SessionBusAnswer answer = askSessionBus(sessionBus(), true, DbusClock::now() + kGenerous);
    EXPECT_TRUE(answer.answered) << answer.error.name << ": " << answer.error.message;
    EXPECT_EQ(answer.accessibilityBusAddress, "");
}

// Whether the accessibility bus is named, by the launcher's switches and Qt's override.
struct SwitchCase {
    const char* label;
    bool isEnabled;
    bool screenReaderEnabled;
    bool alwaysOn;
    bool named;
};

TEST(SessionBusProbe, NamesTheAccessibilityBusWhereAccessibilityIsOn) {
    const AccessibilityLauncher launcher;
    ASSERT_TRUE(launcher.startedWithin(15s)) << "at-spi-bus-launcher did not start";
    for (const SwitchCase& row : {
             SwitchCase{"all off", false, false, false, false},
             SwitchCase{"Qt's override alone", false, false, true, true},
             SwitchCase{"accessibility on", true, false, false, true},
             SwitchCase{"screen reader on", false, true, false, true},
         }) {
        SCOPED_TRACE(row.label);
        setStatus("IsEnabled", row.isEnabled);
        setStatus("ScreenReaderEnabled", row.screenReaderEnabled);
        const SessionBusAnswer answer =
            askSessionBus(sessionBus(), row.alwaysOn, DbusClock::now() + kGenerous);
        EXPECT_TRUE(answer.answered) << answer.error.name << ": " << answer.error.message;
        if (row.named) {
            // One that answered Hello to the probe.
            EXPECT_EQ(answer.accessibilityBusAddress.rfind("unix:", 0), 0u)
                << answer.accessibilityBusAddress;
        } else {
            EXPECT_EQ(answer.accessibilityBusAddress, "");
        }
    }
}

// A stopped daemon's socket: connections wait in the kernel's queue. The probe ends at its
// deadline, and says why.
TEST(SessionBusProbe, StoppedBusIsLeftAtTheDeadline) {
    tumblin::testing::UnixListener listener(
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
            "/tumblin-session-bus-probe-" + std::to_string(::getpid()),
        16);
    ASSERT_TRUE(listener.listening());
    const DbusClock::time_point deadline = DbusClock::now() + 500ms;
    const SessionBusAnswer answer = askSessionBus(listener.address(), true, deadline);
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.error.name, DBUS_ERROR_TIMEOUT) << answer.error.message;
    EXPECT_LT(DbusClock::now(), deadline + kLateness);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Checked before anything connects: the session bus must be the private one.
    const char* const address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr ||
        std::string(address) != (std::getenv("DBUS_SYSTEM_BUS_ADDRESS")
                                     ? std::getenv("DBUS_SYSTEM_BUS_ADDRESS")
                                     : "") ||
        !tumblin::testing::isPrivateTestBusAddress(QString::fromLocal8Bit(address))) {
        std::fprintf(stderr,
                     "session_bus_probe_test: refusing to run: the session bus \"%s\" "
                     "is not a private test bus; run it through tests/private_bus.sh "
                     "run --session -- ...\n",
                     address ? address : "");
        return 2;
    }
    return RUN_ALL_TESTS();
}
