// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/system_bus_guard.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct AddressCase {
    const char* address;
    bool isPrivate;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << '"' << c.address << "\" " << (c.isPrivate ? "private" : "refused");
}

class PrivateTestBusAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(PrivateTestBusAddress, AcceptsOnlySocketsOtherThanTheSystemBus) {
    EXPECT_EQ(tumblin::testing::isPrivateTestBusAddress(QString::fromUtf8(GetParam().address)),
              GetParam().isPrivate);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PrivateTestBusAddress,
    testing::Values(AddressCase{"unix:path=/tmp/tumblin-bus.abc/bus,guid=0123456789abcdef", true},
                    AddressCase{"unix:abstract=/tmp/dbus-XYZ,guid=0123", true},
                    AddressCase{"unix:path=/tmp/a/bus;unix:abstract=/tmp/b", true},
                    // D-Bus itself falls back to the system bus.
                    AddressCase{"", false}, AddressCase{" ", false}, AddressCase{";", false},
                    AddressCase{"unix:path=/run/dbus/system_bus_socket", false},
                    AddressCase{"unix:path=/var/run/dbus/system_bus_socket", false},
                    AddressCase{"unix:guid=0123,path=/var/run/dbus/system_bus_socket", false},
                    AddressCase{"unix:path=/run/dbus/../dbus/./system_bus_socket", false},
                    AddressCase{"unix:path=%2frun%2fdbus%2fsystem_bus_socket", false},
                    AddressCase{"unix:path=/tmp/a/bus;unix:path=/run/dbus/system_bus_socket",
                                false},
                    // Transports that may bridge to the system bus, and entries without a socket.
                    AddressCase{"tcp:host=127.0.0.1,port=4711", false},
                    AddressCase{"unixexec:path=/usr/bin/systemd-stdio-bridge", false},
                    AddressCase{"autolaunch:", false}, AddressCase{"unix:tmpdir=/tmp", false},
                    AddressCase{"unix:guid=0123", false}, AddressCase{"/tmp/a/bus", false}));

struct SessionCase {
    const char* session;
    const char* system;
    bool isPrivate;
};

void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << "session \"" << c.session << "\" system \"" << c.system << "\" "
         << (c.isPrivate ? "private" : "refused");
}

class PrivateTestSessionBusAddress : public testing::TestWithParam<SessionCase> {};

TEST_P(PrivateTestSessionBusAddress, AcceptsOnlyThePrivateBusOrNowhere) {
    EXPECT_EQ(tumblin::testing::isPrivateTestSessionBusAddress(
                  QString::fromUtf8(GetParam().session), QString::fromUtf8(GetParam().system)),
              GetParam().isPrivate);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PrivateTestSessionBusAddress,
    testing::Values(
        SessionCase{"unix:path=/tmp/tumblin-bus.abc/bus", "unix:path=/tmp/tumblin-bus.abc/bus",
                    true},
        SessionCase{"unix:path=/nonexistent/session_bus_socket", "unix:path=/tmp/b/bus", true},
        // The user's own session bus, wherever it lives.
        SessionCase{"unix:path=/run/user/1000/bus", "unix:path=/tmp/b/bus", false},
        SessionCase{"unix:abstract=/tmp/dbus-XYZ", "unix:path=/tmp/b/bus", false},
        SessionCase{"", "unix:path=/tmp/b/bus", false},
        SessionCase{"unix:path=/nonexistent/../run/user/1000/bus", "unix:path=/tmp/b/bus", false},
        SessionCase{"unix:path=/nonexistent/x;unix:path=/run/user/1000/bus", "unix:path=/tmp/b/bus",
                    false},
        // The same address for both, but the machine's system bus.
        SessionCase{"unix:path=/run/dbus/system_bus_socket",
                    "unix:path=/run/dbus/system_bus_socket", false}));

} // namespace
