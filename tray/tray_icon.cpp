#include "tray_icon.hpp"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tumblin {

TrayIcon::TrayIcon(QWidget* mainWindow)
    : QObject(mainWindow), icon_(new QSystemTrayIcon(QApplication::windowIcon(), this)) {
    icon_->show();
}

} // namespace tumblin
