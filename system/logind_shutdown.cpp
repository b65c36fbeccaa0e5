#include "system_shutdown.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <optional>

namespace tumblin {

namespace {

// Our own named connection rather than QDBusConnection::systemBus(): Qt keeps the default
// system bus connection for the life of the process even when it failed, so after one request
// made while the bus was missing every later request would fail as well.
const QString kConnectionName = QStringLiteral("tumblin_logind_shutdown");

// The system bus, connected on first use and again after it was lost (the bus daemon restarted);
// nullopt when it cannot be reached. A missing bus fails at once.
std::optional<QDBusConnection> connectedSystemBus() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, kConnectionName);
        if (bus.isConnected()) {
            return bus;
        }
        // Qt keeps a failed or lost connection under its name; dropping it makes the next
        // connectToBus try afresh.
        QDBusConnection::disconnectFromBus(kConnectionName);
    }
    return std::nullopt;
}

// org.freedesktop.login1.Manager.PowerOff(interactive = true) on the system bus. The standard
// DBUS_SYSTEM_BUS_ADDRESS variable, read by D-Bus itself, names another bus.
class LogindShutdown final : public ShutdownRequest {
public:
    void requestPowerOff() override {
        // Connected at the first request, not at start-up.
        std::optional<QDBusConnection> bus = connectedSystemBus();
        if (!bus) {
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        // interactive: let the desktop ask for authorisation where the policy wants it.
        call << true;
        // Sent without waiting: the reply, or an error, or none at all, is never looked at.
        bus->send(call);
    }
};

} // namespace

std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest() {
    return std::make_unique<LogindShutdown>();
}

} // namespace tumblin
