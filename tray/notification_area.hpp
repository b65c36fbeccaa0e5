// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class QDBusConnection;
class QTimer;

namespace tumblin {

class StatusNotifierItem;
class XEmbedTrayIcon;

// The icon in the notification area, in whichever form the desktop's notification area takes
// it (an embedded X11 window or a StatusNotifierItem, notification_area.cpp says how it
// chooses); it shows the main icon at first, then the turning ball in the order and at the pace
// of TrayAnimation (from the event loop's start), and reports the user's request to bring the
// hidden window back.
class NotificationArea : public QObject {
    Q_OBJECT
public:
    // Adds the icon at once, showing `firstIcon`; `pictures` are the animation's pictures.
    NotificationArea(const QIcon& firstIcon, const QList<QImage>& pictures,
                     QObject* parent = nullptr);
    ~NotificationArea() override;

    // Whether a notification area shows the icon now, so that a hidden window can be brought
    // back through it. Asks nothing of other processes that could keep the caller waiting.
    [[nodiscard]] bool present() const;

signals:
    // A left double click on the icon, where the notification area reports double clicks.
    void restoreRequested();
    // An activation of the icon, where the notification area reports only activations: the one
    // way back to the window there, so it brings the window back whatever its state. With the
    // xdg-activation token the host handed over for it, or empty.
    void activated(const QString& activationToken);

private:
    void animate();
    void showPicture(qsizetype index);
    void nativeAnimatesItself(bool itself);
    // While a host shows the item, the item shows the new pictures itself, off the GUI thread.
    void itemAnimatesItself(bool itself);
    void embeddedActivated(QSystemTrayIcon::ActivationReason reason);
    void makeEmbeddedIcon();
    void makeItem(const QDBusConnection& bus);
    // The session bus has been seen to answer: the item is made anew on it.
    void joinSessionBus();
    void chooseIcon();
    [[nodiscard]] static bool embeddable();
    [[nodiscard]] const QIcon& shownIcon() const;

    const QIcon firstIcon_;
    const QList<QImage> pictures_;
    const QImage firstPicture_;
    // The pictures as icons for Qt's icon, made with it: our own window and the item need none.
    QList<QIcon> icons_;
    TrayAnimation order_;
    // The new pictures' timer, stopped while the embedded window or the item shows them itself.
    QTimer* animation_;
    bool itemAnimates_ = false;
    // The picture shown by the timer's steps; -1 while the first icon shows.
    qsizetype shownIndex_ = -1;
    // On X11, our own window in the XEmbed tray; Qt's icon is made only where this is not.
    XEmbedTrayIcon* native_ = nullptr;
    // Qt's icon, in the form that Qt chose when it was made.
    QSystemTrayIcon* embedded_ = nullptr;
    // Where the platform has one, the icon as an item of a notification area on the bus.
    StatusNotifierItem* item_ = nullptr;
};

} // namespace tumblin
