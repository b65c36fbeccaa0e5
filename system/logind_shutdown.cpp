#include "system_shutdown.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

namespace tumblin {

namespace {

// org.freedesktop.login1.Manager.PowerOff(interactive = true) on the system bus. The standard
// DBUS_SYSTEM_BUS_ADDRESS variable, read by D-Bus itself, names another bus.
class LogindShutdown final : public ShutdownRequest {
public:
    void requestPowerOff() override {
        // Connected at the first request, not at start-up; a bus that is missing fails at once,
        // and a later request tries again.
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        // interactive: let the desktop ask for authorisation where the policy wants it.
        call << true;
        // Sent without waiting: the reply, or an error, or none at all, is never looked at.
        bus.send(call);
    }
};

} // namespace

std::unique_ptr<ShutdownRequest> makeSystemShutdownRequest() {
    return std::make_unique<LogindShutdown>();
}

} // namespace tumblin
