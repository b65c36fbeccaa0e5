#pragma once

#include <QObject>

class QSystemTrayIcon;
class QWidget;

namespace tumblin {

// The notification-area icon of the main window: present from start to end, animated, and the
// way back to the window after minimising has hidden it.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QWidget* mainWindow);

private:
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace tumblin
