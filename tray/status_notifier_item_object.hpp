// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <mutex>

class QTimer;

namespace tumblin {

// The StatusNotifierItem's object on the bus: it answers the hosts' reads of its properties and
// their requests, and announces each new picture with NewIcon. Every host reads all of the
// properties again after each NewIcon, ten times a second while the ball turns, so the answers
// are made once, one for each picture, and given from the bus connection's own thread (Qt
// D-Bus's), where the host's call is read: the program's GUI thread does not wake for them.
// While a host shows the item, the new pictures come from a timer on that same thread too, so
// that a frame is one wake-up to announce it and one to answer the host's read.
//
// The requests are passed on as signals, delivered on the thread of the receiver.
class StatusNotifierItemObject final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `answers` are the properties of each picture as GetAll gives them, [0] the first picture's
    // (before the animation's first), then the animation's in order.
    StatusNotifierItemObject(QDBusConnection bus, QList<QVariantMap> answers);

    // Moves the object to the bus connection's thread and puts it on the bus at `path`; false
    // where the path could not be had.
    [[nodiscard]] bool exportOn(const QString& path);
    // Takes it off the bus and deletes it on its own thread.
    void unexportAndDelete();
    // Deletes it on its own thread, where it could not be put on the bus.
    void discard();

    // From any thread: picture `index` of the animation (-1 for the first picture) in the
    // answers from now on; with `announce`, NewIcon tells the hosts.
    void show(int index, bool announce);
    // From the thread that made the object: the animation goes on from `order` on the object's
    // thread, one picture every TrayAnimation::kFrameInterval, each announced, until
    // stopAnimating(), which returns the animation as it left it. Once stopAnimating() has
    // returned, no new picture is shown.
    void animate(const TrayAnimation& order);
    [[nodiscard]] TrayAnimation stopAnimating();

    [[nodiscard]] QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    // A host's requests, with the bus name of the caller.
    void activationTokenProvided(const QString& token, const QString& caller);
    void activateRequested(const QString& caller);

private:
    void frame();
    void answerProperties(const QDBusMessage& message, const QDBusConnection& connection);

    QDBusConnection bus_;
    const QList<QVariantMap> answers_;
    QString path_;
    // The frames' signal, sent on the object's thread.
    QDBusMessage newIcon_;
    // The answer given now: 0 for the first picture, 1 + n for picture n.
    std::atomic<qsizetype> current_{0};
    // Lives on the object's thread; started and stopped there.
    QTimer* frames_;
    // Guards the animation while the object's thread shows it.
    std::mutex animation_;
    TrayAnimation order_{1};
    bool animating_ = false;
};

} // namespace tumblin
