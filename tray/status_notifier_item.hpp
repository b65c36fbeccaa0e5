// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/status_notifier_pixmap.hpp"

#include <QDBusConnection>
#include <QDBusContext>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;
class StatusNotifierItemAdaptor;

namespace tumblin {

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
// What a host reads and asks is the interface in org.kde.StatusNotifierItem.xml; the build
// generates its adaptor from that file (qdbusxml2cpp), and the adaptor reads the properties
// below and forwards the host's requests to the methods named as they are.
class StatusNotifierItem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString Category READ category CONSTANT)
    Q_PROPERTY(QString Id READ id CONSTANT)
    // Empty: a host shows the title on hover where the tooltip is empty.
    Q_PROPERTY(QString Title READ noName CONSTANT)
    Q_PROPERTY(QString Status READ status CONSTANT)
    Q_PROPERTY(int WindowId READ windowId CONSTANT)
    Q_PROPERTY(QString IconName READ noName CONSTANT)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps IconPixmap READ currentPixmaps)
    Q_PROPERTY(QString OverlayIconName READ noName CONSTANT)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionIconName READ noName CONSTANT)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps CONSTANT)
    Q_PROPERTY(QString AttentionMovieName READ noName CONSTANT)
    Q_PROPERTY(tumblin::StatusNotifierToolTip ToolTip READ toolTip CONSTANT)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu CONSTANT)
    // No Menu, here as in the interface: a host takes an item without one for an item without
    // a menu and stays quiet (the XML says what a path would make hosts do).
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

    [[nodiscard]] static QString category() { return QStringLiteral("ApplicationStatus"); }
    [[nodiscard]] static QString id() { return QStringLiteral("tumblin"); }
    [[nodiscard]] static QString status() { return QStringLiteral("Active"); }
    [[nodiscard]] static int windowId() { return 0; }
    [[nodiscard]] static QString noName() { return {}; }
    [[nodiscard]] static StatusNotifierPixmaps noPixmaps() { return {}; }
    [[nodiscard]] static StatusNotifierToolTip toolTip() { return {}; }
    [[nodiscard]] static bool itemIsMenu() { return false; }

    // The host's requests, as the adaptor delivers them from the bus. Of them only Activate
    // does anything: it is the click that restores the hidden window;
    // ProvideXdgActivationToken, which a host sends just before it, hands over the token that
    // lets the window be activated. Both take the caller from the message being delivered
    // (QDBusContext), so that a token goes only with its own peer's activation.
    void ProvideXdgActivationToken(const QString& token);
    void Activate(int x, int y);
    // No menu, no second action and nothing to scroll: a secondary (middle) click, a context
    // menu request (right click) and the mouse wheel change nothing.
    static void SecondaryActivate(int, int) {}
    static void ContextMenu(int, int) {}
    static void Scroll(int, const QString&) {}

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
    // The bus name of the peer whose call is being delivered; empty outside such a call.
    [[nodiscard]] QString caller() const;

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
