// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace tumblin {

class StatusNotifierItemObject;

// The icon as a StatusNotifierItem (the freedesktop/KDE StatusNotifierItem protocol), the
// notification area of KDE Plasma, GNOME's AppIndicator extension, waybar and the
// StatusNotifier part of xfce4-panel: an object on the session bus that a StatusNotifierWatcher
// is told of and that the watcher's hosts draw from its properties.
//
// It has no title and no tooltip (a host shows the title on hover when the tooltip is empty),
// no menu, and shows the picture it was last told to. It registers with the watcher that is on
// the bus at start, and again whenever a watcher appears or restarts later, so that a bar that
// starts after the program still gets the icon.
//
// The object on the bus (StatusNotifierItemObject) answers the hosts from the bus connection's
// own thread; this side, on the GUI thread, tracks the watcher and passes the host's
// activation on.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // `firstPicture` shows until the first showPicture(); `pictures` are the animation's. Both
    // are converted once, here. Nothing happens on a bus that is not connected.
    StatusNotifierItem(const QImage& firstPicture, const QList<QImage>& pictures,
                       QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Shows picture `index` of the animation, and tells the watcher's hosts to fetch it.
    void showPicture(qsizetype index);
    // The animation goes on from `order` on the bus connection's thread, each new picture
    // announced to the hosts, until stopAnimating() returns it as it left it; nothing on a bus
    // that is not connected (stopAnimating() then returns `order` as it was).
    void animate(const TrayAnimation& order);
    [[nodiscard]] TrayAnimation stopAnimating();

    // Whether a StatusNotifierWatcher is on the bus now.
    [[nodiscard]] bool watcherOnBus() const { return watcherOnBus_; }
    // Whether the item is registered with the watcher and the watcher reports a host, so that a
    // notification area shows it.
    [[nodiscard]] bool hosted() const { return registered_ && hostRegistered_; }

    // The item's bus name, as it registers it with the watcher: its own well-known name, or the
    // connection's unique name where that name could not be had.
    [[nodiscard]] const QString& serviceName() const { return serviceName_; }

signals:
    // The host asked for the item's main action (a click on it). `activationToken` is the
    // xdg-activation token it handed over for it (Plasma's does; waybar's does not), or empty.
    void activated(const QString& activationToken);
    // watcherOnBus() or hosted() changed.
    void stateChanged();

private slots:
    // The watcher's signals that a host came or went.
    void watcherHostsChanged();

private:
    // Keeps the xdg-activation token that `caller` hands over for the activation it is about
    // to ask for.
    void takeActivationToken(const QString& token, const QString& caller);
    // The host's click, which restores the hidden window.
    void activate(const QString& caller);
    void watcherChanged(bool onBus);
    void registerWithWatcher();
    void askWhetherHostRegistered();
    // Whether `call` answers the watcher of now, not one that has left since it was made.
    [[nodiscard]] bool fromCurrentWatcher(QDBusPendingCallWatcher* call) const;
    void setState(bool watcherOnBus, bool registered, bool hostRegistered);

    QDBusConnection bus_;
    QString serviceName_;
    StatusNotifierItemObject* object_ = nullptr;
    // The animation, kept here while it is not the bus thread's.
    TrayAnimation lastOrder_{1};
    bool watcherOnBus_ = false;
    bool registered_ = false;
    bool hostRegistered_ = false;
    // Counts the watchers seen, so that an answer from one that has gone is ignored.
    quint64 watcherGeneration_ = 0;
    QString activationToken_;
    QString activationTokenSender_;
};

} // namespace tumblin
