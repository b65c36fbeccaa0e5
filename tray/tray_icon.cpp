// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/tray_icon.hpp"

#include "tray/hide_to_tray.hpp"
#include "tray/notification_area.hpp"
#include "tray/tray_pictures.hpp"

#include <QApplication>
#include <QWidget>

namespace tumblin {

TrayIcon::TrayIcon(QWidget* mainWindow) : TrayIcon(mainWindow, trayPictures()) {}

TrayIcon::TrayIcon(QWidget* mainWindow, const QList<QImage>& pictures)
    : QObject(mainWindow),
      notificationArea_(new NotificationArea(QApplication::windowIcon(), pictures, this)),
      hideToTray_(new HideToTray(
          *mainWindow, [area = notificationArea_] { return area->present(); }, this,
          HideToTray::platformMinimise(), HideToTray::platformSwaySocket())) {
    connect(notificationArea_, &NotificationArea::restoreRequested, hideToTray_,
            &HideToTray::restore);
    connect(notificationArea_, &NotificationArea::activated, hideToTray_, &HideToTray::bringBack);
}

TrayIcon::~TrayIcon() {
    // Taken down in this order while the main window still exists: the minimise hook, and last
    // the icon, which leaves the notification area.
    delete hideToTray_;
    delete notificationArea_;
}

} // namespace tumblin
