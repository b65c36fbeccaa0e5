// SPDX-License-Identifier: GPL-3.0-or-later
// Which buses the power-off request reaches from the standard variables: an empty variable is
// taken as unset, as libdbus and every other D-Bus client take it. Only addresses are read
// here; nothing connects.
#include "platform/linux/dbus_client.hpp"
#include "platform/tests/scoped_environment.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using tumblin::testing::ScopedEnvironment;

TEST(BusAddress, EmptySystemBusVariableIsTheDefaultBus) {
    ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", nullptr);
    const std::string unset = tumblin::systemBusAddress();
    EXPECT_EQ(unset, "unix:path=/var/run/dbus/system_bus_socket");
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "");
    EXPECT_EQ(tumblin::systemBusAddress(), unset);
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_EQ(tumblin::systemBusAddress(), "unix:path=/nonexistent/bus");
}

// A session bus socket of a systemd user session, in a runtime folder of the test's own.
class RuntimeBus : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tumblin-runtime.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = directory_ + "/bus";
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override {
        if (socket_ >= 0) {
            ::close(socket_);
        }
        std::filesystem::remove_all(directory_);
    }

    std::string directory_;
    int socket_ = -1;
};

TEST_F(RuntimeBus, EmptySessionBusVariableFallsBackToTheRuntimeFolder) {
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", directory_.c_str());
    const std::string runtimeBus = "unix:path=" + directory_ + "/bus";
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        environment.set("DBUS_SESSION_BUS_ADDRESS", unset);
        EXPECT_EQ(tumblin::sessionBusAddress(), runtimeBus) << (unset ? "empty" : "unset");
    }
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session");
    EXPECT_EQ(tumblin::sessionBusAddress(), "unix:path=/nonexistent/session");
    // Without the runtime folder's socket there is no session bus at all.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "");
    environment.set("XDG_RUNTIME_DIR", "/nonexistent");
    EXPECT_EQ(tumblin::sessionBusAddress(), "");
}

} // namespace
