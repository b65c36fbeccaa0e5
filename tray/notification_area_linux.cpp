#include "notification_area.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

// On Linux Qt shows the icon in one of two ways, chosen once, when the first icon is made:
// - when a StatusNotifierWatcher (KDE Plasma; GNOME with the AppIndicator extension) is on the
//   session bus and reports a registered host, as a StatusNotifierItem over D-Bus. The host
//   reports a click as an activation (Trigger), never a double click; Qt gives the icon no
//   window and no geometry.
// - otherwise as a small X11 window embedded in the system tray (XEmbed, freedesktop System Tray
//   Protocol), which sees the mouse itself: a press of the left button is a Trigger, a second
//   one a DoubleClick. Qt gives that window up when the tray goes away and embeds a new one when
//   a tray appears.

namespace tumblin {

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

NotificationArea::NotificationArea(const QSystemTrayIcon& icon, QObject* parent)
    : QObject(parent), icon_(icon) {
    watchStatusNotifierWatcher();
}

bool NotificationArea::present() const {
    // The embedded window has a geometry for as long as a tray holds it.
    if (!icon_.geometry().isEmpty()) {
        return true;
    }
    return onStatusNotifierBus_ && watcherRunning_;
}

bool NotificationArea::isHostActivation(QSystemTrayIcon::ActivationReason reason) {
    // A Trigger from the embedded window comes while its left button press is delivered; one
    // that comes with no button of ours held is the host's report of a click it saw itself.
    return reason == QSystemTrayIcon::Trigger && QGuiApplication::mouseButtons() == Qt::NoButton;
}

// Learns, without waiting, which of the two ways Qt chose and whether the watcher still runs.
void NotificationArea::watchStatusNotifierWatcher() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto* watcher = new QDBusServiceWatcher(kWatcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherOwnerChangeSeen_ = true;
                watcherRunning_ = !newOwner.isEmpty();
            });

    // The same question Qt asked when it made the icon.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid() && reply.value().variant().toBool()) {
                    onStatusNotifierBus_ = true;
                    if (!watcherOwnerChangeSeen_) {
                        watcherRunning_ = true;
                    }
                }
                call->deleteLater();
            });
}

} // namespace tumblin
