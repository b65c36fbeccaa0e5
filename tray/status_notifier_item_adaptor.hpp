// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/status_notifier_pixmap.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>

namespace tumblin {

class StatusNotifierItem;

// The interface org.kde.StatusNotifierItem of a StatusNotifierItem, as its host reads it: an
// application status icon with the id "tumblin", always active, with no title, no tooltip and
// no menu (it has no Menu property at all), whose picture is the item's current one. Of the
// host's requests only Activate does anything: it is the click that restores the hidden window;
// ProvideXdgActivationToken, which a host sends just before it, hands over the token that lets
// the window be activated.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(tumblin::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(tumblin::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    // No Menu: every host takes an item without one for an item without a menu, and stays
    // quiet, where the path "/NO_DBUSMENU" makes Plasma's tray warn at every new picture and
    // waybar and xfce4-panel ask that path for a menu that is not there, and warn.
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item);

    [[nodiscard]] static QString category() { return QStringLiteral("ApplicationStatus"); }
    [[nodiscard]] static QString id() { return QStringLiteral("tumblin"); }
    // Empty: a host shows the title on hover where the tooltip is empty.
    [[nodiscard]] static QString title() { return {}; }
    [[nodiscard]] static QString status() { return QStringLiteral("Active"); }
    [[nodiscard]] static int windowId() { return 0; }
    [[nodiscard]] static QString noName() { return {}; }
    [[nodiscard]] StatusNotifierPixmaps iconPixmap() const;
    [[nodiscard]] static StatusNotifierPixmaps noPixmaps() { return {}; }
    [[nodiscard]] static StatusNotifierToolTip toolTip() { return {}; }
    [[nodiscard]] static bool itemIsMenu() { return false; }

public slots:
    // Each is told the message, for its sender: a token goes with that sender's activation.
    void ProvideXdgActivationToken(const QString& token, const QDBusMessage& message);
    void Activate(int x, int y, const QDBusMessage& message);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem& item_;
};

} // namespace tumblin
