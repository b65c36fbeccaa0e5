// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QObject>

class QWidget;

namespace tumblin {

class HideToTray;
class NotificationArea;

// The notification-area icon of the main window, present from start to end: it shows the main
// icon at first, then the turning ball in the order and at the pace of TrayAnimation, whether the
// window is shown or hidden. Minimising the window hides it to the icon; a double click on the icon
// brings it back. Where the notification area reports only activations, an activation brings the
// window back whatever its state (minimised, hidden or behind others). It has no tooltip, no menu
// and no balloon, and no other click does anything.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Adds the icon at once; the animation starts with the event loop. The icon leaves the
    // notification area when this object, a child of `mainWindow`, is destroyed.
    explicit TrayIcon(QWidget* mainWindow);
    ~TrayIcon() override;

private:
    TrayIcon(QWidget* mainWindow, const QList<QImage>& pictures);

    NotificationArea* notificationArea_;
    HideToTray* hideToTray_;
};

} // namespace tumblin
