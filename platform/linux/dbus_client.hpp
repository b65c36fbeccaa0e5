// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <dbus/dbus.h>
#include <memory>
#include <string>

namespace tumblin {

// A small D-Bus client in which every wait has a deadline: connecting, authenticating, Hello and
// each call. libdbus's own connections connect with a blocking connect() that a bus whose
// listener never accepts holds for good; here the socket is ours and libdbus only builds and
// reads the messages. Only the unix transport (path= and abstract=) is spoken, which is what
// system and session buses listen on.

using DbusClock = std::chrono::steady_clock;

// An error as D-Bus names it ("org.freedesktop.DBus.Error.AccessDenied") with its message.
struct DbusError {
    std::string name;
    std::string message;
};

struct DbusMessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using DbusMessage = std::unique_ptr<DBusMessage, DbusMessageRelease>;

// A method call to build on with dbus_message_append_args; empty when out of memory.
[[nodiscard]] DbusMessage makeMethodCall(const char* destination, const char* path,
                                         const char* interface, const char* member);

// How a call ended: its method return, or why there is none (the error the other side
// answered with, a lost connection, the deadline).
struct DbusReply {
    DbusMessage message;
    DbusError error;

    [[nodiscard]] bool succeeded() const { return message != nullptr; }
};

// The system bus: DBUS_SYSTEM_BUS_ADDRESS, or D-Bus's well-known default socket where that is
// unset or empty.
[[nodiscard]] std::string systemBusAddress();
// The session bus: DBUS_SESSION_BUS_ADDRESS, or else (unset or empty) $XDG_RUNTIME_DIR/bus
// where that socket exists; empty when there is none.
[[nodiscard]] std::string sessionBusAddress();

// A private connection to a message bus, closed when destroyed. Not for use by two threads at
// once.
class DbusConnection {
public:
    // Connects to the first entry of the address that takes the connection and authenticates
    // with EXTERNAL (the caller's Unix user), all by the deadline. Nothing is sent to the bus
    // yet: say hello() next. Null, with the error filled in, when that fails.
    [[nodiscard]] static std::unique_ptr<DbusConnection>
    open(const std::string& address, DbusClock::time_point deadline, DbusError& error);

    ~DbusConnection();
    DbusConnection(const DbusConnection&) = delete;
    DbusConnection& operator=(const DbusConnection&) = delete;

    // The bus's Hello, which it wants before anything else; gives the connection its unique
    // name.
    [[nodiscard]] bool hello(DbusClock::time_point deadline, DbusError& error);

    // Sends the call and waits for its reply or error until the deadline. Messages that are
    // not the answer (signals such as NameAcquired) are read and dropped.
    [[nodiscard]] DbusReply call(DBusMessage& message, DbusClock::time_point deadline);

    // ":1.42" once hello() has succeeded, empty before.
    [[nodiscard]] const std::string& uniqueName() const { return uniqueName_; }

private:
    explicit DbusConnection(int socket) : socket_(socket) {}

    bool authenticate(const std::string& expectedGuid, DbusClock::time_point deadline,
                      DbusError& error);
    bool writeAll(const char* data, std::size_t size, DbusClock::time_point deadline,
                  DbusError& error);
    bool readMore(DbusClock::time_point deadline, DbusError& error);
    bool readLine(std::string& line, DbusClock::time_point deadline, DbusError& error);
    // Moves the first whole message out of what was read, if there is one; false when what
    // was read is no D-Bus message.
    bool takeMessage(DbusMessage& message, DbusError& error);

    int socket_;
    std::string received_;
    std::uint32_t lastSerial_ = 0;
    std::string uniqueName_;
};

// open() and hello() in one, by the same deadline.
[[nodiscard]] std::unique_ptr<DbusConnection>
connectToBus(const std::string& address, DbusClock::time_point deadline, DbusError& error);

} // namespace tumblin
