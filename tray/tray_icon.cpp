#include "tray_icon.hpp"

#include "hide_to_tray.hpp"
#include "notification_area.hpp"
#include "prepared_picture_icon.hpp"
#include "tray_pictures.hpp"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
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

TrayIcon::TrayIcon(QWidget* mainWindow)
    : QObject(mainWindow), ImageList1(iconsOf(trayPictures())),
      icon_(new QSystemTrayIcon(QApplication::windowIcon(), this)),
      notificationArea_(new NotificationArea(*icon_, this)),
      hideToTray_(new HideToTray(
          *mainWindow, [area = notificationArea_] { return area->present(); }, this)),
      animation_(new QTimer(this)) {
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    connect(animation_, &QTimer::timeout, this, &TrayIcon::animate);
    animation_->start(Delay);
    icon_->show();
}

TrayIcon::~TrayIcon() {
    // Taken down in this order while the main window still exists: the minimise hook, the
    // animation, and last the icon, which leaves the notification area.
    delete hideToTray_;
    delete animation_;
    delete notificationArea_;
    delete icon_;
}

void TrayIcon::animate() {
    IconIndex = IconIndex < 0 ? 0 : (IconIndex + 1) % ImageList1.size();
    icon_->setIcon(ImageList1[IconIndex]);
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || NotificationArea::isHostActivation(reason)) {
        hideToTray_->restore();
    }
}

} // namespace tumblin
