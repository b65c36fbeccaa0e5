// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/login_manager_power_off.hpp"

#include <algorithm>
#include <memory>

namespace tumblin {

PowerOffOutcome askLoginManagerToPowerOff(DbusClock::time_point connectedBy,
                                          DbusClock::time_point answeredBy) {
    return askLoginManagerToPowerOff(systemBusAddress(), connectedBy, answeredBy);
}

PowerOffOutcome askLoginManagerToPowerOff(const std::string& busAddress,
                                          DbusClock::time_point connectedBy,
                                          DbusClock::time_point answeredBy) {
    PowerOffOutcome outcome;
    outcome.service = "org.freedesktop.login1";
    const std::unique_ptr<DbusConnection> connection =
        connectToBus(busAddress, std::min(connectedBy, answeredBy), outcome.error);
    if (!connection) {
        return outcome;
    }
    const DbusMessage call = makeMethodCall(outcome.service.c_str(), "/org/freedesktop/login1",
                                            "org.freedesktop.login1.Manager", "PowerOff");
    // interactive: the desktop's authorisation agent may ask for a password where the policy
    // wants one, which is why the answer may take minutes.
    dbus_bool_t interactive = TRUE;
    if (!call ||
        !dbus_message_append_args(call.get(), DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID)) {
        outcome.error = {DBUS_ERROR_NO_MEMORY, "out of memory"};
        return outcome;
    }
    // The same wish in the message's header, where D-Bus services other than logind look for it.
    dbus_message_set_allow_interactive_authorization(call.get(), TRUE);
    DbusReply reply = connection->call(*call, answeredBy);
    outcome.accepted = reply.succeeded();
    outcome.error = std::move(reply.error);
    return outcome;
}

} // namespace tumblin
