#include "notification_area.hpp"

// The Windows shell reports double clicks on the icon itself, and its taskbar is the
// notification area.

namespace tumblin {

NotificationArea::NotificationArea(const QSystemTrayIcon& icon, QObject* parent)
    : QObject(parent), icon_(icon) {}

bool NotificationArea::present() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool NotificationArea::isHostActivation(QSystemTrayIcon::ActivationReason) {
    return false;
}

void NotificationArea::watchStatusNotifierWatcher() {}

} // namespace tumblin
