// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session_manager_power_off.hpp"

#include "platform/linux/session_manager_routes.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace tumblin {

namespace {

// The answers that say the request is not there to be made (an older or newer version of the
// desktop, or a service that has just gone), as opposed to a refusal of it.
bool isAbsent(const DbusError& error) {
    static constexpr std::array kAbsent{DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER,
                                        DBUS_ERROR_UNKNOWN_METHOD, DBUS_ERROR_UNKNOWN_OBJECT,
                                        DBUS_ERROR_UNKNOWN_INTERFACE};
    return std::any_of(kAbsent.begin(), kAbsent.end(),
                       [&error](const char* name) { return error.name == name; });
}

// Whether `name` has an owner on the bus; nothing, with `error` filled in, when the bus does
// not say.
std::optional<bool> hasOwner(DbusConnection& connection, const char* name,
                             DbusClock::time_point deadline, DbusError& error) {
    const DbusMessage call =
        makeMethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner");
    if (!call ||
        !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        error = {DBUS_ERROR_NO_MEMORY, "out of memory"};
        return std::nullopt;
    }
    const DbusReply reply = connection.call(*call, deadline);
    if (!reply.succeeded()) {
        error = reply.error;
        return std::nullopt;
    }
    DBusError parseError;
    dbus_error_init(&parseError);
    dbus_bool_t owned = FALSE;
    const bool parsed = dbus_message_get_args(reply.message.get(), &parseError, DBUS_TYPE_BOOLEAN,
                                              &owned, DBUS_TYPE_INVALID);
    if (!parsed) {
        error = {parseError.name ? parseError.name : DBUS_ERROR_INVALID_ARGS,
                 parseError.message ? parseError.message : "NameHasOwner answered oddly"};
        dbus_error_free(&parseError);
        return std::nullopt;
    }
    return owned != FALSE;
}

DbusReply send(DbusConnection& connection, const SessionRoute& request,
               DbusClock::time_point deadline) {
    DbusReply reply;
    const DbusMessage call =
        makeMethodCall(request.destination, request.path, request.interface, request.member);
    bool built = call != nullptr;
    for (dbus_int32_t value : request.integers) {
        built = built &&
                dbus_message_append_args(call.get(), DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID);
    }
    if (request.flag) {
        dbus_bool_t value = *request.flag ? TRUE : FALSE;
        built = built &&
                dbus_message_append_args(call.get(), DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
    }
    if (!built) {
        reply.error = {DBUS_ERROR_NO_MEMORY, "out of memory"};
        return reply;
    }
    dbus_message_set_auto_start(call.get(), request.autoStart ? TRUE : FALSE);
    return connection.call(*call, deadline);
}

} // namespace

std::optional<PowerOffOutcome> askSessionManagerToPowerOff(const std::string& sessionBus,
                                                           DbusClock::time_point connectedBy,
                                                           DbusClock::time_point answeredBy) {
    if (sessionBus.empty()) {
        return std::nullopt;
    }
    DbusError error;
    const std::unique_ptr<DbusConnection> connection =
        connectToBus(sessionBus, std::min(connectedBy, answeredBy), error);
    if (!connection) {
        // No session bus to be reached: no session manager either.
        return std::nullopt;
    }
    std::map<std::string, bool> running;
    // A session manager that runs but knows none of the requests is reported like a refusal.
    std::optional<PowerOffOutcome> unanswered;
    for (const SessionRoute& request : sessionManagerRoutes()) {
        auto known = running.find(request.sessionName);
        if (known == running.end()) {
            // The bus answers this itself, at once: no longer than reaching it may take.
            const std::optional<bool> owned = hasOwner(*connection, request.sessionName,
                                                       std::min(connectedBy, answeredBy), error);
            if (!owned) {
                return PowerOffOutcome{false, false, "the session bus", error};
            }
            known = running.emplace(request.sessionName, *owned).first;
        }
        if (!known->second) {
            continue;
        }
        DbusReply reply = send(*connection, request, answeredBy);
        if (reply.succeeded()) {
            return PowerOffOutcome{true, false, request.destination, {}};
        }
        if (request.cancelledError != nullptr && reply.error.name == request.cancelledError) {
            return PowerOffOutcome{false, true, request.destination, std::move(reply.error)};
        }
        if (!isAbsent(reply.error)) {
            return PowerOffOutcome{false, false, request.destination, std::move(reply.error)};
        }
        unanswered = PowerOffOutcome{false, false, request.destination, std::move(reply.error)};
    }
    return unanswered;
}

} // namespace tumblin
