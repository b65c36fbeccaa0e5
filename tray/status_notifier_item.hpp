// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/status_notifier_pixmap.hpp"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tumblin {

class StatusNotifierItemAdaptor;

// The icon as a StatusNotifierItem (the freedesktop/KDE StatusNotifierItem protocol), the
// notification area of KDE Plasma, GNOME's AppIndicator extension, waybar and the
// StatusNotifier part of xfce4-panel: an object on the session bus that a StatusNotifierWatcher
// is told of and that the watcher's hosts draw from its properties.
//
// It has no title and no tooltip (a host shows the title on hover when the tooltip is empty),
// no menu, and shows the picture it was last told to. It registers with the watcher that is on
// the bus at start, and again whenever a watcher appears or restarts later, so that a bar that
// starts after the program still gets the icon.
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

    // Whether a StatusNotifierWatcher is on the bus now.
    [[nodiscard]] bool watcherOnBus() const { return watcherOnBus_; }
    // Whether the item is registered with the watcher and the watcher reports a host, so that a
    // notification area shows it.
    [[nodiscard]] bool hosted() const { return registered_ && hostRegistered_; }

    // The item's bus name, as it registers it with the watcher: its own well-known name, or the
    // connection's unique name where that name could not be had.
    [[nodiscard]] const QString& serviceName() const { return serviceName_; }
    [[nodiscard]] const StatusNotifierPixmaps& currentPixmaps() const { return *current_; }

    // Keeps the xdg-activation token that the host `sender` (a bus name) hands over for the
    // activation it is about to ask for (ProvideXdgActivationToken, before Activate); a string
    // that cannot be one is dropped, and so is a token given earlier.
    void provideActivationToken(const QString& token, const QString& sender);
    // The token kept for the activation `sender` asks for, once: empty where it gave none. A
    // token that another peer handed over is dropped: it was given for that peer's activation.
    [[nodiscard]] QString takeActivationToken(const QString& sender);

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
    void watcherChanged(bool onBus);
    void registerWithWatcher();
    void askWhetherHostRegistered();
    // Whether `call` answers the watcher of now, not one that has left since it was made.
    [[nodiscard]] bool fromCurrentWatcher(QDBusPendingCallWatcher* call) const;
    void setState(bool watcherOnBus, bool registered, bool hostRegistered);

    QDBusConnection bus_;
    QString serviceName_;
    const StatusNotifierPixmaps firstPixmaps_;
    const QList<StatusNotifierPixmaps> pixmaps_;
    const StatusNotifierPixmaps* current_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr;
    bool exported_ = false;
    bool watcherOnBus_ = false;
    bool registered_ = false;
    bool hostRegistered_ = false;
    // Counts the watchers seen, so that an answer from one that has gone is ignored.
    quint64 watcherGeneration_ = 0;
    QString activationToken_;
    QString activationTokenSender_;
};

} // namespace tumblin
