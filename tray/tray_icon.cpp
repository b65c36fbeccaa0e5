#include "tray_icon.hpp"

#include "hide_to_tray.hpp"
#include "notification_area.hpp"
#include "prepared_picture_icon.hpp"
#include "tray_pictures.hpp"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace tumblin {

namespace {
QList<QIcon> iconsOf(const QList<QImage>& pictures) {
    QList<QIcon> icons;
    icons.reserve(pictures.size());
    for (const QImage& picture : pictures) {
        icons.append(preparedPictureIcon(QPixmap::fromImage(picture)));
    }
    return icons;
}
} // namespace

TrayIcon::TrayIcon(QWidget* mainWindow) : TrayIcon(mainWindow, trayPictures()) {}

TrayIcon::TrayIcon(QWidget* mainWindow, const QList<QImage>& pictures)
    : QObject(mainWindow), pictureIcons_(iconsOf(pictures)),
      notificationArea_(
          new NotificationArea(QApplication::windowIcon(), pictureIcons_, pictures, this)),
      hideToTray_(new HideToTray(
          *mainWindow, [area = notificationArea_] { return area->present(); }, this,
          HideToTray::platformMinimise())) {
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
