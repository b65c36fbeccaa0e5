// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/notification_area.hpp"

#include "tray/prepared_picture_icon.hpp"
#include "tray/session_bus_gate.hpp"
#include "tray/status_notifier_item.hpp"
#include "tray/xembed_tray_icon.hpp"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>

// On Linux a notification area takes the icon in one of two ways:
// - as a small X11 window embedded in the system tray (XEmbed, the freedesktop System Tray
//   Protocol: trayer, tint2, lxpanel, xfce4-panel), which sees the mouse itself: a second press
//   of the left button is a double click. Qt's QSystemTrayIcon draws it, gives that window up
//   when the tray goes away and embeds a new one when a tray appears.
// - as a StatusNotifierItem on the session bus (KDE Plasma, GNOME's AppIndicator extension,
//   waybar, xfce4-panel): our own item, registered with the bar's StatusNotifierWatcher. The
//   host reports a click as an activation, never a double click; it has no window of ours.
// Only one of them shows at a time: the item while a watcher with a host has it, the embedded
// window otherwise, where the program's windows are X11 windows.
//
// Qt would make QSystemTrayIcon an item of its own, with the application's name as its title,
// when a StatusNotifierWatcher is on the session bus as the icon is made (Qt 6.4 asks whether
// the watcher reports a host, once for the whole process, and keeps the answer; later versions
// ask whether a watcher is there, for each icon). So the QSystemTrayIcon is made only while no
// watcher is on the bus: both forms of the question are then answered "no" and it is the
// embedded window, for good, shown and hidden as the item's hosting comes and goes. While a
// watcher is on the bus from the start it is not made at all until the watcher leaves.
//
// On X11 (Qt's xcb platform) the embedded window is our own XEmbedTrayIcon instead, which shows
// a picture with one request to the X server where QSystemTrayIcon repaints a widget; it never
// turns into an item, so it docks whenever no host shows the item; while a tray shows it, it
// shows the new pictures from a thread of its own and the timer here rests. Elsewhere (Wayland,
// where only the item can show) QSystemTrayIcon keeps the part.
//
// Until the session bus has been seen to answer (SessionBusGate), the item stands on no bus and
// QSystemTrayIcon, which asks the bus itself, is not made: the embedded window shows the icon
// meanwhile. Once the gate opens, the item is made anew on the bus.

namespace tumblin {

NotificationArea::NotificationArea(const QIcon& firstIcon, const QList<QImage>& pictures,
                                   QObject* parent)
    : QObject(parent), firstIcon_(firstIcon), pictures_(pictures),
      firstPicture_(firstIcon.pixmap(firstIcon.actualSize(QSize(32, 32))).toImage()),
      order_(static_cast<int>(pictures.size())), animation_(new QTimer(this)) {
    native_ = XEmbedTrayIcon::create(firstPicture_, pictures, order_, this);
    if (native_ != nullptr) {
        connect(native_, &XEmbedTrayIcon::doubleClicked, this, &NotificationArea::restoreRequested);
        connect(native_, &XEmbedTrayIcon::animatesItselfChanged, this,
                &NotificationArea::nativeAnimatesItself);
    }
    SessionBusGate& gate = SessionBusGate::instance();
    // Not connected: the item does nothing until it is made anew on the bus.
    makeItem(gate.open() ? gate.connection() : QDBusConnection(QString()));
    if (!gate.open()) {
        connect(&gate, &SessionBusGate::opened, this, &NotificationArea::joinSessionBus);
    }
    connect(animation_, &QTimer::timeout, this, &NotificationArea::animate);
    animation_->start(TrayAnimation::kFrameInterval);
    chooseIcon();
}

void NotificationArea::makeItem(const QDBusConnection& bus) {
    item_ = new StatusNotifierItem(firstPicture_, pictures_, bus, this);
    connect(item_, &StatusNotifierItem::activated, this, &NotificationArea::activated);
    connect(item_, &StatusNotifierItem::stateChanged, this, &NotificationArea::chooseIcon);
}

void NotificationArea::joinSessionBus() {
    itemAnimatesItself(false);
    delete item_;
    makeItem(SessionBusGate::instance().connection());
    // The animation's picture of now, as the timer or the embedded window's thread left it.
    if (order_.shown() >= 0) {
        item_->showPicture(order_.shown());
    }
    chooseIcon();
}

NotificationArea::~NotificationArea() {
    // They leave their notification areas now, while the main window still exists.
    itemAnimatesItself(false);
    animation_->stop();
    if (native_ != nullptr) {
        // Its thread stops as it goes, with no animation to hand back any more.
        disconnect(native_, nullptr, this, nullptr);
        delete native_;
    }
    delete embedded_;
    delete item_;
}

void NotificationArea::animate() {
    showPicture(order_.advance());
}

void NotificationArea::nativeAnimatesItself(bool itself) {
    if (itself) {
        animation_->stop();
        return;
    }
    if (itemAnimates_) {
        return;
    }
    // The animation goes on from where the window's thread left it; the item shows that
    // picture from now on, not the one it had when the thread took over.
    shownIndex_ = order_.shown();
    if (shownIndex_ >= 0) {
        item_->showPicture(shownIndex_);
    }
    animation_->start(TrayAnimation::kFrameInterval);
}

void NotificationArea::itemAnimatesItself(bool itself) {
    if (itself == itemAnimates_) {
        return;
    }
    itemAnimates_ = itself;
    if (itself) {
        animation_->stop();
        item_->animate(order_);
        return;
    }
    // The animation goes on here from where the item left it.
    order_ = item_->stopAnimating();
    shownIndex_ = order_.shown();
    animation_->start(TrayAnimation::kFrameInterval);
}

void NotificationArea::showPicture(qsizetype index) {
    shownIndex_ = index;
    if (native_ != nullptr) {
        native_->showPicture(index);
    } else if (embedded_ != nullptr) {
        embedded_->setIcon(icons_[index]);
    }
    item_->showPicture(index);
}

bool NotificationArea::present() const {
    // The embedded window has a geometry for as long as a tray holds it.
    const bool embedded = native_ != nullptr ? native_->embedded()
                                             : embedded_ != nullptr && embedded_->isVisible() &&
                                                   !embedded_->geometry().isEmpty();
    return embedded || item_->hosted();
}

void NotificationArea::makeEmbeddedIcon() {
    icons_.reserve(pictures_.size());
    for (const QImage& picture : pictures_) {
        icons_.append(preparedPictureIcon(QPixmap::fromImage(picture)));
    }
    embedded_ = new QSystemTrayIcon(shownIcon(), this);
    connect(embedded_, &QSystemTrayIcon::activated, this, &NotificationArea::embeddedActivated);
}

void NotificationArea::embeddedActivated(QSystemTrayIcon::ActivationReason reason) {
    // The embedded window's single clicks (Trigger, on the press) do nothing.
    if (reason == QSystemTrayIcon::DoubleClick) {
        emit restoreRequested();
    }
}

void NotificationArea::chooseIcon() {
    // Taken back before the embedded window may take the animation over, and handed over
    // after it has given it back.
    if (!item_->hosted()) {
        itemAnimatesItself(false);
    }
    if (native_ != nullptr) {
        native_->setShown(!item_->hosted());
    }
    if (item_->hosted()) {
        itemAnimatesItself(true);
    }
    if (native_ != nullptr) {
        return;
    }
    if (item_->hosted()) {
        if (embedded_ != nullptr) {
            embedded_->hide();
        }
        return;
    }
    if (embedded_ == nullptr) {
        if (item_->watcherOnBus() || !embeddable() || !SessionBusGate::instance().open()) {
            return;
        }
        makeEmbeddedIcon();
    }
    embedded_->show();
}

bool NotificationArea::embeddable() {
    // An embedded window is an X11 window: a program that runs natively on Wayland has none to
    // give (Qt's QSystemTrayIcon would only stand there with no tray to find).
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

const QIcon& NotificationArea::shownIcon() const {
    return shownIndex_ < 0 ? firstIcon_ : icons_[shownIndex_];
}

} // namespace tumblin
