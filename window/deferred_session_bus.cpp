// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/deferred_session_bus.hpp"

#include "platform/linux/session_bus_probe.hpp"
#include "tray/session_bus_gate.hpp"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QtCore/private/qhooks_p.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Qt 6.4's AT-SPI bridge is made by the platform plugin at the first question any widget asks
// of QAccessible. Its connection object then, in its constructor and only there, connects: to
// the bus that AT_SPI_BUS_ADDRESS names where that is set, or else to the session bus, where it
// asks whether the accessibility launcher (org.a11y.Bus) runs and is switched on and, if so, for
// the accessibility bus's address. Either way it waits on the GUI thread. Told an address later
// (its slot connectA11yBus, through which it takes the launcher's answer), it connects to that
// bus and the bridge starts serving; its connection is the one Qt names "a11y", and Qt hands out
// a connection of that name that already exists instead of making another.
//
// So, before any widget, the bridge is made here with AT_SPI_BUS_ADDRESS set for that moment to
// an address that fails at once: it stays off, on no bus. Once our own connection has found the
// launcher switched on and its bus answering, the asking thread connects Qt's "a11y" connection
// to that bus, and the bridge is told the address; it takes the connection that is there.
//
// An accessibility launcher that comes to the session bus after it has answered is asked for its
// bus then, as Qt's bridge watches for one. The asking thread also makes Qt's own session bus
// connection (QDBusConnection::sessionBus()), for the StatusNotifierItem, once the bus has
// answered, so that the GUI thread never waits for it; only then is SessionBusGate opened, with
// that connection, or with one of our own where Qt's was made unconnected while the bus was
// hidden from the platform theme (prepareEnvironment()).

namespace tumblin {

namespace {

using namespace std::chrono_literals;

// Each attempt to reach the bus and hear its answers, before the next is made.
constexpr auto kAnswerDeadline = 2s;
// Between two attempts: a bus that refuses or is missing is asked about once a second.
constexpr auto kRetryPause = 1s;
// An address that libdbus refuses at once, without a socket: the transport does not exist.
constexpr char kNoBusAddress[] = "tumblin-deferred:";
constexpr char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// The session bus's address as it was before prepareEnvironment() hid it (nullopt: unset).
std::optional<QByteArray> hiddenAddress;
bool hidingAddress = false;
// Our own connection to the session bus, where Qt's was made while the bus was hidden (by a
// platform theme) and so stays unconnected for good.
const QString kOwnConnection = QStringLiteral("tumblin-session");
// The name of Qt's connection to the accessibility bus, as its bridge makes it.
const QString kAccessibilityConnection = QStringLiteral("a11y");
const QString kLauncherService = QStringLiteral("org.a11y.Bus");

// The objects made on the GUI thread while the bridge is made, through Qt's hooks (the ones
// that object inspectors use), with any hooks installed before passed on.
std::vector<QObject*>* madeObjects = nullptr;
std::thread::id watchedThread;
quintptr previousAddHook = 0;
quintptr previousRemoveHook = 0;

void objectMade(QObject* object) {
    if (std::this_thread::get_id() == watchedThread) {
        madeObjects->push_back(object);
    }
    if (previousAddHook != 0) {
        reinterpret_cast<QHooks::AddQObjectCallback>(previousAddHook)(object);
    }
}

void objectGone(QObject* object) {
    if (std::this_thread::get_id() == watchedThread) {
        std::erase(*madeObjects, object);
    }
    if (previousRemoveHook != 0) {
        reinterpret_cast<QHooks::RemoveQObjectCallback>(previousRemoveHook)(object);
    }
}

// Runs `make` and gives the objects it made on this thread that still exist.
template <typename Make> std::vector<QObject*> objectsMadeBy(Make make) {
    std::vector<QObject*> made;
    madeObjects = &made;
    watchedThread = std::this_thread::get_id();
    previousAddHook = qtHookData[QHooks::AddQObject];
    previousRemoveHook = qtHookData[QHooks::RemoveQObject];
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&objectGone);
    make();
    qtHookData[QHooks::AddQObject] = previousAddHook;
    qtHookData[QHooks::RemoveQObject] = previousRemoveHook;
    madeObjects = nullptr;
    return made;
}

} // namespace

// What the asking thread and the GUI thread share; the asking thread keeps it alive after the
// object is gone.
struct DeferredSessionBus::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    // Set under the mutex by the object's destructor: nothing more is handed over.
    bool stopping = false;
    // While the thread asks the bus, which it cannot be called away from.
    bool asking = false;
    // While a thread runs; and that it is to ask once more when it is done.
    bool running = false;
    bool askAgain = false;
    // Qt's connection to the accessibility bus is made: nobody asks for that bus any more.
    bool accessibilityJoined = false;
    DeferredSessionBus* receiver = nullptr;
};

void DeferredSessionBus::prepareEnvironment() {
    if (sessionBusAddress().empty()) {
        return;
    }
    // While the application object is made, Qt makes its platform theme, which may reach the
    // session bus on this thread: Qt's GTK theme (where the desktop is GNOME, Xfce, Cinnamon and
    // the like) initialises GTK, whose accessibility bridge and file system module connect to
    // it and wait. They are shown no bus then; the constructor gives the bus back.
    //
    // GTK's accessibility bridge would only show an empty GTK application beside the program's
    // own (the program shows no GTK window), and, finding no bus, leaves what it made behind: it
    // is left off. A setting the user made wins.
    if (!qEnvironmentVariableIsSet("NO_AT_BRIDGE")) {
        qputenv("NO_AT_BRIDGE", "1");
    }
    hiddenAddress = qEnvironmentVariableIsSet(kAddressVariable)
                        ? std::optional<QByteArray>(qgetenv(kAddressVariable))
                        : std::nullopt;
    hidingAddress = true;
    qputenv(kAddressVariable, kNoBusAddress);
}

DeferredSessionBus::DeferredSessionBus(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    if (hidingAddress) {
        if (hiddenAddress.has_value()) {
            qputenv(kAddressVariable, *hiddenAddress);
        } else {
            qunsetenv(kAddressVariable);
        }
        hidingAddress = false;
    }
    address_ = sessionBusAddress();
    if (address_.empty()) {
        // No bus that could keep anyone waiting: Qt finds none either.
        return;
    }
    SessionBusGate::instance().shut();
    // Where the user named the accessibility bus, the bridge connects there and not to the
    // session bus; that is left as it is.
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS")) {
        deferAccessibility();
    }
    // As Qt's bridge reads it: accessibility on whatever the launcher says.
    accessibilityAlwaysOn_ = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    shared_->receiver = this;
    startAsking(false);
}

void DeferredSessionBus::startAsking(bool again) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->running) {
        // The thread that runs asks once more before it ends.
        shared_->askAgain = true;
        return;
    }
    shared_->running = true;
    lock.unlock();
    // A thread that has handed its answers over has ended, or is about to.
    if (asker_.joinable()) {
        asker_.join();
    }
    const bool forAccessibility = bridgeConnection_ != nullptr;
    asker_ = std::thread([shared = shared_, address = address_, alwaysOn = accessibilityAlwaysOn_,
                          again, forAccessibility]() mutable {
        std::unique_lock threadLock(shared->mutex);
        while (!shared->stopping) {
            shared->asking = true;
            threadLock.unlock();
            const SessionBusAnswer answer =
                askSessionBus(address, alwaysOn, DbusClock::now() + kAnswerDeadline);
            threadLock.lock();
            shared->asking = false;
            if (shared->stopping) {
                break;
            }
            if (!answer.answered) {
                shared->wake.wait_for(threadLock, kRetryPause,
                                      [&shared] { return shared->stopping; });
                continue;
            }
            // The bus has just answered: Qt's connections to it are made here, under the lock,
            // so that the object's destructor waits for them rather than the program ending
            // under them.
            DeferredSessionBus* const receiver = shared->receiver;
            if (!again) {
                QDBusConnection bus = QDBusConnection::sessionBus();
                if (!bus.isConnected()) {
                    bus = QDBusConnection::connectToBus(QString::fromStdString(address),
                                                        kOwnConnection);
                }
                QMetaObject::invokeMethod(
                    receiver, [receiver, bus] { receiver->sessionBusJoined(bus); },
                    Qt::QueuedConnection);
                again = true;
            }
            const QString accessibilityBus = QString::fromStdString(answer.accessibilityBusAddress);
            if (forAccessibility && !shared->accessibilityJoined && !accessibilityBus.isEmpty()) {
                shared->accessibilityJoined = true;
                // The bridge's failed connection of that name goes first.
                QDBusConnection::disconnectFromBus(kAccessibilityConnection);
                (void)QDBusConnection::connectToBus(accessibilityBus, kAccessibilityConnection);
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, accessibilityBus] {
                        receiver->accessibilityBusJoined(accessibilityBus);
                    },
                    Qt::QueuedConnection);
            }
            if (!shared->askAgain || shared->accessibilityJoined) {
                break;
            }
            shared->askAgain = false;
        }
        shared->running = false;
    });
}

DeferredSessionBus::~DeferredSessionBus() {
    if (!asker_.joinable()) {
        return;
    }
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    const bool asking = shared_->asking;
    lock.unlock();
    shared_->wake.notify_all();
    // A thread in the middle of an attempt ends by itself at the attempt's deadline, touching
    // nothing but what it shares; the program does not wait for that.
    if (asking) {
        asker_.detach();
    } else {
        asker_.join();
    }
}

void DeferredSessionBus::deferAccessibility() {
    qputenv("AT_SPI_BUS_ADDRESS", kNoBusAddress);
    const std::vector<QObject*> made = objectsMadeBy([] { (void)QAccessible::isActive(); });
    qunsetenv("AT_SPI_BUS_ADDRESS");
    const auto connection = std::find_if(made.begin(), made.end(), [](QObject* object) {
        return object->metaObject()->indexOfSlot("connectA11yBus(QString)") >= 0;
    });
    if (connection != made.end()) {
        bridgeConnection_ = *connection;
    }
}

void DeferredSessionBus::sessionBusJoined(const QDBusConnection& bus) {
    SessionBusGate::instance().openWith(bus);
    if (bridgeConnection_ == nullptr || launcherWatcher_ != nullptr) {
        return;
    }
    // A launcher that comes, or one whose accessibility is switched on later (as Orca does when
    // it starts), is asked again.
    launcherWatcher_ = new QDBusServiceWatcher(kLauncherService, bus,
                                               QDBusServiceWatcher::WatchForRegistration, this);
    connect(launcherWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &DeferredSessionBus::launcherChanged);
    QDBusConnection(bus).connect(kLauncherService, QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), this,
                                 SLOT(launcherChanged()));
}

void DeferredSessionBus::launcherChanged() {
    if (bridgeConnection_ != nullptr) {
        startAsking(true);
    }
}

void DeferredSessionBus::accessibilityBusJoined(const QString& address) {
    delete launcherWatcher_;
    launcherWatcher_ = nullptr;
    SessionBusGate::instance().connection().disconnect(
        kLauncherService, QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
        this, SLOT(launcherChanged()));
    if (bridgeConnection_ != nullptr) {
        QMetaObject::invokeMethod(bridgeConnection_, "connectA11yBus", Q_ARG(QString, address));
        // Told once: the bridge keeps its connection from here on.
        bridgeConnection_ = nullptr;
    }
}

} // namespace tumblin
