#include "system_shutdown.hpp"

#include <chrono>
#include <cstdlib>
#include <dbus/dbus.h>
#include <memory>
#include <system_error>
#include <thread>

namespace tumblin {

namespace {

using Clock = std::chrono::steady_clock;

// The system bus when DBUS_SYSTEM_BUS_ADDRESS is not set: the well-known default address of D-Bus.
constexpr auto kDefaultSystemBusAddress = "unix:path=/var/run/dbus/system_bus_socket";

// How long one request may take from connecting to the bus to the bus having taken the call:
// far more than a loaded system bus needs, and all that a bus which never answers costs.
constexpr auto kRequestDeadline = std::chrono::seconds(30);
// The longest single wait for the socket, so that the deadline is looked at often enough.
constexpr int kWaitStepMs = 100;

struct ConnectionRelease {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
struct PendingCallRelease {
    void operator()(DBusPendingCall* call) const {
        dbus_pending_call_cancel(call);
        dbus_pending_call_unref(call);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionRelease>;
using Message = std::unique_ptr<DBusMessage, MessageRelease>;
using PendingCall = std::unique_ptr<DBusPendingCall, PendingCallRelease>;

// Reads, writes and dispatches (which completes the calls that have been answered) until `done`
// holds; false when the bus went away or the deadline passed first.
template <typename Done>
bool serveUntil(DBusConnection* connection, Clock::time_point deadline, Done done) {
    while (!done()) {
        if (Clock::now() >= deadline ||
            !dbus_connection_read_write_dispatch(connection, kWaitStepMs)) {
            return false;
        }
    }
    return true;
}

// Calls a method of the bus itself and waits for its answer: the bus handles a connection's
// messages in order, so once it has answered, everything sent before has been routed.
bool callBus(DBusConnection* connection, const char* interface, const char* member,
             Clock::time_point deadline) {
    const Message call(
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, interface, member));
    DBusPendingCall* rawPending = nullptr;
    if (!call ||
        !dbus_connection_send_with_reply(connection, call.get(), &rawPending,
                                         DBUS_TIMEOUT_INFINITE) ||
        rawPending == nullptr) {
        return false;
    }
    const PendingCall pending(rawPending);
    return serveUntil(connection, deadline,
                      [&pending] { return dbus_pending_call_get_completed(pending.get()) != 0; });
}

// One request, on a private connection of its own that is closed again once the bus has taken
// the call. libdbus's own bus connection (dbus_bus_get) and Qt's would authenticate and say
// Hello with no limit on the wait, so that a bus which takes the connection and never answers
// would hold the caller, and with Qt every later D-Bus call of the process, for good.
void sendPowerOff() {
    const Clock::time_point deadline = Clock::now() + kRequestDeadline;
    const char* const address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    DBusError error;
    dbus_error_init(&error);
    const Connection connection(
        dbus_connection_open_private(address ? address : kDefaultSystemBusAddress, &error));
    dbus_error_free(&error);
    if (!connection) {
        return;
    }
    // A lost bus must end the request, never the program.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    // The bus takes nothing else from a connection before its Hello.
    if (!callBus(connection.get(), DBUS_INTERFACE_DBUS, "Hello", deadline)) {
        return;
    }
    const Message call(dbus_message_new_method_call("org.freedesktop.login1",
                                                    "/org/freedesktop/login1",
                                                    "org.freedesktop.login1.Manager", "PowerOff"));
    if (!call) {
        return;
    }
    // interactive: let the desktop ask for authorisation where the policy wants it.
    dbus_bool_t interactive = TRUE;
    dbus_message_append_args(call.get(), DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID);
    // The reply, an error or none at all would never be looked at.
    dbus_message_set_no_reply(call.get(), TRUE);
    if (!dbus_connection_send(connection.get(), call.get(), nullptr)) {
        return;
    }
    callBus(connection.get(), DBUS_INTERFACE_PEER, "Ping", deadline);
}

// org.freedesktop.login1.Manager.PowerOff(interactive = true) on the system bus, each request on
// a thread of its own so that the caller, the GUI thread, never waits for the bus: it returns at
// once, and a bus that is missing, slow or silent costs only that thread, which gives up at the
// deadline. The standard DBUS_SYSTEM_BUS_ADDRESS variable names another bus.
class LogindShutdown final : public ShutdownRequest {
public:
    void requestPowerOff() override {
        // Not joined: the program may end while a request still waits for a silent bus, and the
        // thread touches nothing but its own connection.
        try {
            std::thread(sendPowerOff).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the request fails, and like any failed request unnoticed.
        }
    }
};

} // namespace

std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest() {
    return std::make_unique<LogindShutdown>();
}

} // namespace tumblin
