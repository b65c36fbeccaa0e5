// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <thread>

class QDBusConnection;
class QDBusServiceWatcher;

namespace tumblin {

// Keeps the GUI thread off the session bus until the bus has been seen to answer, and lets Qt's
// users of it join then: the notification area's StatusNotifierItem (through SessionBusGate) and
// Qt's AT-SPI accessibility bridge.
//
// Qt connects to the session bus on first use, in the thread that uses it, and waits there for
// the bus's answers with no limit that helps: a bus that takes the connection and never answers
// holds the caller for good, and so does a bus daemon that was stopped, for as long as it stays
// stopped. Its accessibility bridge does so while the first widget is made. So a thread of ours
// asks the bus with our own connection, each step by a deadline, and again until it answers;
// then it makes Qt's connections itself, off the GUI thread, and hands them over.
class DeferredSessionBus : public QObject {
    Q_OBJECT
public:
    // Before the application object: what Qt makes with it must not wait for the bus either, so
    // the session bus is hidden from it, until the constructor.
    static void prepareEnvironment();

    // Made on the GUI thread after the application object and before any widget.
    explicit DeferredSessionBus(QObject* parent = nullptr);
    ~DeferredSessionBus() override;

    DeferredSessionBus(const DeferredSessionBus&) = delete;
    DeferredSessionBus& operator=(const DeferredSessionBus&) = delete;

private slots:
    // The accessibility launcher came to the bus, or its switches changed.
    void launcherChanged();

private:
    struct Shared;

    void deferAccessibility();
    // Starts the thread that asks the bus until it answers. `again`: the bus has answered
    // before, and only the accessibility bus is asked for.
    void startAsking(bool again);
    void sessionBusJoined(const QDBusConnection& bus);
    void accessibilityBusJoined(const QString& address);

    std::shared_ptr<Shared> shared_;
    std::string address_;
    bool accessibilityAlwaysOn_ = false;
    std::thread asker_;
    // Once the session bus has answered, until the bridge has joined: an accessibility
    // launcher that comes later is asked for its bus then, as Qt's bridge would watch for it.
    QDBusServiceWatcher* launcherWatcher_ = nullptr;
    // Qt's bridge's connection object, which connects to the accessibility bus when told its
    // address; null where accessibility was not deferred.
    QPointer<QObject> bridgeConnection_;
};

} // namespace tumblin
