// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/status_notifier_item.hpp"

#include "tray/status_notifier_item_object.hpp"
#include "tray/status_notifier_pixmap.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <algorithm>
#include <utility>

namespace tumblin {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// The properties that a host reads, for a picture: an active application icon "tumblin" with no
// title, and the picture.
QVariantMap answerFor(const QImage& picture) {
    return {{QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), QStringLiteral("tumblin")},
            // Empty: a host shows the title on hover where the tooltip is empty.
            {QStringLiteral("Title"), QString()},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(statusNotifierPixmapsOf(picture))}};
}

QList<QVariantMap> answersFor(const QImage& firstPicture, const QList<QImage>& pictures) {
    QList<QVariantMap> answers;
    answers.reserve(pictures.size() + 1);
    answers.append(answerFor(firstPicture));
    for (const QImage& picture : pictures) {
        answers.append(answerFor(picture));
    }
    return answers;
}

// A call to the watcher that never starts one: a watcher is a bar's, not ours to launch.
QDBusMessage watcherCall(const QString& interface, const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, interface, method);
    call.setAutoStartService(false);
    return call;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const QImage& firstPicture, const QList<QImage>& pictures,
                                       QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      // The name the protocol asks an item to take: unique to the process and the item.
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                       .arg(QCoreApplication::applicationPid())) {
    if (!bus_.isConnected()) {
        return;
    }
    registerStatusNotifierTypes();
    object_ = new StatusNotifierItemObject(bus_, answersFor(firstPicture, pictures));
    // Delivered here, on this object's thread, in the order the host asked.
    connect(object_, &StatusNotifierItemObject::activationTokenProvided, this,
            &StatusNotifierItem::takeActivationToken);
    connect(object_, &StatusNotifierItemObject::activateRequested, this,
            &StatusNotifierItem::activate);
    if (!object_->exportOn(kItemPath)) {
        object_->discard();
        object_ = nullptr;
        return;
    }
    if (!bus_.registerService(serviceName_)) {
        // A watcher takes the connection's own unique name just as well.
        serviceName_ = bus_.baseService();
    }

    // Watched first, so that no watcher that comes after the question below goes unseen.
    auto* watcher = new QDBusServiceWatcher(kWatcherService, bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                watcherChanged(!newOwner.isEmpty());
            });
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface, QLatin1String(signal), this,
                     SLOT(watcherHostsChanged()));
    }
    // Answered by the bus itself, at once: whether a watcher is there to register with.
    if (bus_.interface()->isServiceRegistered(kWatcherService).value()) {
        watcherChanged(true);
    }
}

StatusNotifierItem::~StatusNotifierItem() {
    // The watcher sees the name go and takes the item from its hosts.
    if (object_ != nullptr) {
        bus_.unregisterService(serviceName_);
        object_->unexportAndDelete();
    }
}

void StatusNotifierItem::showPicture(qsizetype index) {
    if (object_ != nullptr) {
        object_->show(static_cast<int>(index), registered_);
    }
}

void StatusNotifierItem::animate(const TrayAnimation& order) {
    lastOrder_ = order;
    if (object_ != nullptr) {
        object_->animate(order);
    }
}

TrayAnimation StatusNotifierItem::stopAnimating() {
    if (object_ != nullptr) {
        lastOrder_ = object_->stopAnimating();
    }
    return lastOrder_;
}

// A watcher that appears, or one that takes over from another, knows nothing of the item yet.
void StatusNotifierItem::watcherChanged(bool onBus) {
    // If a call went out under generation 1 and another watcher then takes over, the count becomes
    // 2 and the late answer, still marked 1, is ignored.
    ++watcherGeneration_;
    // What the previous watcher answered is forgotten before the new one is asked.
    setState(onBus, false, false);
    if (onBus) {
        registerWithWatcher();
    }
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call =
        watcherCall(kWatcherInterface, QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    pending->setProperty("generation", watcherGeneration_);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answered) {
                // Freed later, since this runs inside the object's own signal, and before the
                // checks, so that the early return frees it too.
                answered->deleteLater();
                // After a failed registration nothing is retried: the item stays unregistered
                // until the watcher's owner changes again.
                if (!fromCurrentWatcher(answered) || answered->isError()) {
                    return;
                }
                setState(true, true, hostRegistered_);
                askWhetherHostRegistered();
            });
}

// Keeps the xdg-activation token that the caller hands over for the activation it is about to
// ask for; a string that cannot be one is dropped, and so is a token given earlier.
void StatusNotifierItem::takeActivationToken(const QString& token, const QString& caller) {
    // A token is the compositor's short opaque name for one activation, passed on as an
    // environment variable's value: nothing longer, and no blanks or control characters.
    constexpr qsizetype kLongestToken = 1024;
    const bool plausible = !token.isEmpty() && token.size() <= kLongestToken &&
                           std::all_of(token.cbegin(), token.cend(),
                                       [](QChar c) { return c.isPrint() && !c.isSpace(); });
    activationToken_ = plausible ? token : QString();
    activationTokenSender_ = plausible ? caller : QString();
}

// The token kept for this activation goes with it, once. One that another peer handed over is
// dropped: it was given for that peer's activation.
void StatusNotifierItem::activate(const QString& caller) {
    const QString token = std::exchange(activationToken_, {});
    const QString sender = std::exchange(activationTokenSender_, {});
    emit activated(!caller.isEmpty() && sender == caller ? token : QString());
}

void StatusNotifierItem::watcherHostsChanged() {
    // A signal that comes before registration can be passed over, as the successful registration
    // asks the same question.
    if (registered_) {
        askWhetherHostRegistered();
    }
}

// Hosts coming and going both lead here, because one host leaving does not tell whether another
// remains.
void StatusNotifierItem::askWhetherHostRegistered() {
    QDBusMessage get =
        watcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    pending->setProperty("generation", watcherGeneration_);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                if (!fromCurrentWatcher(answered)) {
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *answered;
                // An error counts as no host, while the registration itself stands.
                setState(true, registered_, reply.isValid() && reply.value().variant().toBool());
            });
}

bool StatusNotifierItem::fromCurrentWatcher(QDBusPendingCallWatcher* call) const {
    return call->property("generation").toULongLong() == watcherGeneration_;
}

void StatusNotifierItem::setState(bool watcherOnBus, bool registered, bool hostRegistered) {
    const bool wasOnBus = watcherOnBus_;
    // Taken before the fields change, to compare with afterwards; the signal goes out only once
    // all three are stored, so a slot sees the complete new state.
    const bool wasHosted = hosted();
    watcherOnBus_ = watcherOnBus;
    registered_ = registered;
    hostRegistered_ = hostRegistered;
    if (wasOnBus != watcherOnBus_ || wasHosted != hosted()) {
        emit stateChanged();
    }
}

} // namespace tumblin
