// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session_bus_probe.hpp"

#include <memory>
#include <utility>

namespace tumblin {

namespace {

// Finds out whether a session bus takes a client and, if it does, where a usable accessibility bus
// is. askSessionBus connects and hands the connection to accessibilityBus, which goes from
// launcherRuns through the status properties to launcherAddress and stops at the first step that
// fails. The deadline is one point in time shared by all steps, so their waits do not add up.
constexpr auto kLauncherName = "org.a11y.Bus";
constexpr auto kLauncherPath = "/org/a11y/bus";

// A call to the launcher that never starts it: only a launcher the session runs is used.
DbusMessage launcherCall(const char* interface, const char* member) {
    DbusMessage call = makeMethodCall(kLauncherName, kLauncherPath, interface, member);
    if (call) {
        dbus_message_set_auto_start(call.get(), FALSE);
    }
    return call;
}

// The first argument of a reply when it is of `type`, or inside a variant of that type.
bool firstArgument(DBusMessage& reply, int type, void* value) {
    DBusMessageIter argument;
    if (!dbus_message_iter_init(&reply, &argument)) {
        return false;
    }
    DBusMessageIter variant;
    if (dbus_message_iter_get_arg_type(&argument) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&argument, &variant);
        argument = variant;
    }
    // dbus_message_iter_get_basic does not check what `value` points to, so a reply of another
    // type has to be turned away before it is written there.
    if (dbus_message_iter_get_arg_type(&argument) != type) {
        return false;
    }
    dbus_message_iter_get_basic(&argument, value);
    return true;
}

// A call that could not be built, an error, a late answer and a reply of another type all count as
// no.
bool askBoolean(DbusConnection& bus, DbusMessage call, DbusClock::time_point deadline) {
    if (!call) {
        return false;
    }
    const DbusReply reply = bus.call(*call, deadline);
    dbus_bool_t value = FALSE;
    return reply.succeeded() && firstArgument(*reply.message, DBUS_TYPE_BOOLEAN, &value) &&
           value == TRUE;
}

// Asks the bus itself, not the launcher, so the question can't start the launcher.
bool launcherRuns(DbusConnection& bus, DbusClock::time_point deadline) {
    DbusMessage call =
        makeMethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner");
    const char* name = kLauncherName;
    if (!call ||
        !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        return false;
    }
    return askBoolean(bus, std::move(call), deadline);
}

// Get wraps the property's value in a variant, which firstArgument opens.
bool statusProperty(DbusConnection& bus, const char* property, DbusClock::time_point deadline) {
    DbusMessage call = launcherCall(DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = "org.a11y.Status";
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface,
                                           DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
        return false;
    }
    return askBoolean(bus, std::move(call), deadline);
}

std::string launcherAddress(DbusConnection& bus, DbusClock::time_point deadline) {
    const DbusMessage call = launcherCall(kLauncherName, "GetAddress");
    if (!call) {
        return {};
    }
    const DbusReply reply = bus.call(*call, deadline);
    const char* address = nullptr;
    if (!reply.succeeded() || !firstArgument(*reply.message, DBUS_TYPE_STRING, &address)) {
        return {};
    }
    // The pointer leads into the reply's message; the returned string copies the text before the
    // reply is destroyed.
    return address;
}

// The same question as Qt's AT-SPI bridge asks before it connects to the accessibility bus.
std::string accessibilityBus(DbusConnection& bus, bool alwaysOn, DbusClock::time_point deadline) {
    if (!launcherRuns(bus, deadline)) {
        return {};
    }
    // Stops at the first yes: with `alwaysOn` neither property is asked for, and with a screen
    // reader enabled IsEnabled is not.
    if (!alwaysOn && !statusProperty(bus, "ScreenReaderEnabled", deadline) &&
        !statusProperty(bus, "IsEnabled", deadline)) {
        return {};
    }
    std::string address = launcherAddress(bus, deadline);
    DbusError ignored;
    // A trial connection, closed again at once: an address alone does not show that a bus still
    // answers there. Its error is dropped, so the caller's answer doesn't carry it.
    if (address.empty() || connectToBus(address, deadline, ignored) == nullptr) {
        return {};
    }
    return address;
}

} // namespace

SessionBusAnswer askSessionBus(const std::string& address, bool accessibilityAlwaysOn,
                               DbusClock::time_point deadline) {
    SessionBusAnswer answer;
    const std::unique_ptr<DbusConnection> bus = connectToBus(address, deadline, answer.error);
    if (bus == nullptr) {
        return answer;
    }
    // Set before the accessibility steps, so a failure there leaves only the address empty and the
    // session bus still counts as answering.
    answer.answered = true;
    answer.accessibilityBusAddress = accessibilityBus(*bus, accessibilityAlwaysOn, deadline);
    return answer;
}

} // namespace tumblin
