// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/status_notifier_item_object.hpp"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusVariant>
#include <QThread>
#include <QTimer>
#include <utility>

namespace tumblin {

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// What the item offers a host, as introspection gives it. Only the properties that say what
// the item is and the picture it shows: a host reads an absent property as empty (no title, no
// tooltip, no overlay, no attention picture, not a menu), and every one more in the answer is
// work for the host at each new picture. There is no Menu: a host takes an item without one for
// an item without a menu and stays quiet, where a path such as "/NO_DBUSMENU" makes Plasma's
// tray warn at every new picture and waybar and xfce4-panel ask that path for a menu that is
// not there, and warn.
const QString kIntrospection = QStringLiteral(R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <method name="ProvideXdgActivationToken">
      <arg name="token" type="s" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewIcon"/>
  </interface>
)xml");

QDBusMessage newIconSignal(const QString& path) {
    return QDBusMessage::createSignal(path, kItemInterface, QStringLiteral("NewIcon"));
}

void reply(const QDBusConnection& connection, const QDBusMessage& message,
           const QDBusMessage& answer) {
    if (message.isReplyRequired()) {
        connection.send(answer);
    }
}

} // namespace

StatusNotifierItemObject::StatusNotifierItemObject(QDBusConnection bus, QList<QVariantMap> answers)
    : bus_(std::move(bus)), answers_(std::move(answers)), frames_(new QTimer(this)) {
    frames_->setInterval(TrayAnimation::kFrameInterval);
    connect(frames_, &QTimer::timeout, this, &StatusNotifierItemObject::frame);
}

bool StatusNotifierItemObject::exportOn(const QString& path) {
    path_ = path;
    newIcon_ = newIconSignal(path);
    // The bus's own interface object lives on the thread that reads and writes the
    // connection: a call to an object there is answered where it was read.
    const QDBusConnectionInterface* busInterface = bus_.interface();
    if (busInterface != nullptr && busInterface->thread() != nullptr) {
        moveToThread(busInterface->thread());
    }
    return bus_.registerVirtualObject(path, this, QDBusConnection::SingleNode);
}

void StatusNotifierItemObject::unexportAndDelete() {
    // Once this returns no call is delivered to the object any more.
    bus_.unregisterObject(path_);
    discard();
}

void StatusNotifierItemObject::discard() {
    // The connection watches for the end of an object it has been given, with a connection
    // that waits for the connection's thread: on that thread itself it would wait for itself.
    // The object is off the bus already.
    disconnect(this, &QObject::destroyed, nullptr, nullptr);
    deleteLater();
}

void StatusNotifierItemObject::show(int index, bool announce) {
    current_.store(index + 1, std::memory_order_release);
    if (announce) {
        // A message of its own for this thread: the frames' is sent on the object's.
        bus_.send(newIconSignal(path_));
    }
}

void StatusNotifierItemObject::animate(const TrayAnimation& order) {
    {
        const std::lock_guard lock(animation_);
        order_ = order;
        animating_ = true;
    }
    QMetaObject::invokeMethod(
        frames_,
        [this] {
            const std::lock_guard lock(animation_);
            if (animating_) {
                frames_->start();
            }
        },
        Qt::QueuedConnection);
}

TrayAnimation StatusNotifierItemObject::stopAnimating() {
    TrayAnimation left{1};
    {
        const std::lock_guard lock(animation_);
        animating_ = false;
        left = order_;
    }
    QMetaObject::invokeMethod(
        frames_,
        [this] {
            const std::lock_guard lock(animation_);
            if (!animating_) {
                frames_->stop();
            }
        },
        Qt::QueuedConnection);
    return left;
}

void StatusNotifierItemObject::frame() {
    {
        const std::lock_guard lock(animation_);
        if (!animating_) {
            frames_->stop();
            return;
        }
        current_.store(order_.advance() + 1, std::memory_order_release);
    }
    bus_.send(newIcon_);
}

QString StatusNotifierItemObject::introspect(const QString&) const {
    return kIntrospection;
}

bool StatusNotifierItemObject::handleMessage(const QDBusMessage& message,
                                             const QDBusConnection& connection) {
    if (message.interface() == kPropertiesInterface) {
        answerProperties(message, connection);
        return true;
    }
    if (!message.interface().isEmpty() && message.interface() != kItemInterface) {
        return false;
    }
    const QString& member = message.member();
    const QString signature = message.signature();
    const bool position = signature == QLatin1String("ii");
    if (member == QLatin1String("Activate") && position) {
        emit activateRequested(message.service());
    } else if (member == QLatin1String("ProvideXdgActivationToken") &&
               signature == QLatin1String("s")) {
        emit activationTokenProvided(message.arguments().constFirst().toString(),
                                     message.service());
    } else if (const bool inert =
                   ((member == QLatin1String("SecondaryActivate") ||
                     member == QLatin1String("ContextMenu")) &&
                    position) ||
                   (member == QLatin1String("Scroll") && signature == QLatin1String("is"));
               !inert) {
        // No menu, no second action and nothing to scroll: those are answered and change
        // nothing; anything else is not the item's.
        return false;
    }
    reply(connection, message, message.createReply());
    return true;
}

void StatusNotifierItemObject::answerProperties(const QDBusMessage& message,
                                                const QDBusConnection& connection) {
    const QVariantMap& answer = answers_[current_.load(std::memory_order_acquire)];
    const QList<QVariant> arguments = message.arguments();
    const QString interface = arguments.value(0).toString();
    const QString signature = message.signature();
    if (message.member() == QLatin1String("GetAll") && signature == QLatin1String("s")) {
        reply(connection, message,
              message.createReply(
                  QVariant::fromValue(interface == kItemInterface ? answer : QVariantMap())));
        return;
    }
    if (message.member() == QLatin1String("Get") && signature == QLatin1String("ss")) {
        const auto found = answer.constFind(arguments.value(1).toString());
        if (interface == kItemInterface && found != answer.constEnd()) {
            reply(connection, message,
                  message.createReply(QVariant::fromValue(QDBusVariant(found.value()))));
        } else {
            reply(connection, message,
                  message.createErrorReply(
                      QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                      QStringLiteral("No such property")));
        }
        return;
    }
    if (message.member() == QLatin1String("Set") && signature == QLatin1String("ssv")) {
        reply(
            connection, message,
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                     QStringLiteral("The item's properties are read-only")));
        return;
    }
    reply(connection, message,
          message.createErrorReply(QDBusError::UnknownMethod, message.member()));
}

} // namespace tumblin
