// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the StatusNotifierWatcher of a desktop panel (KDE Plasma, GNOME's AppIndicator
// extension), for desktop tests on a private session bus. It takes the watcher's bus name,
// reports that a host is registered, and writes one line "registered <service>" to standard
// output for each item that registers, so that a test learns the item's bus name. As a real
// watcher does, it refuses an item that is not on the bus or does not answer as one.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <cstdio>

namespace {

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    [[nodiscard]] bool isStatusNotifierHostRegistered() const { return true; }
    [[nodiscard]] QStringList registeredStatusNotifierItems() const { return items_; }
    [[nodiscard]] int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        // An item may name its bus name or only its object path.
        const bool pathOnly = service.startsWith(QLatin1Char('/'));
        const QString item = pathOnly ? message().service() + service : service;
        const QString itemService = pathOnly ? message().service() : service;
        const QString itemPath = pathOnly ? service : QStringLiteral("/StatusNotifierItem");
        QDBusMessage get = QDBusMessage::createMethodCall(
            itemService, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Id");
        const QDBusMessage id = connection().call(get, QDBus::Block, 5000);
        if (id.type() != QDBusMessage::ReplyMessage) {
            std::fprintf(stderr, "refused %s: %s\n", qPrintable(item),
                         qPrintable(id.errorMessage()));
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a StatusNotifierItem"));
            return;
        }
        items_.append(item);
        std::printf("registered %s\n", qPrintable(item));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "fake_status_notifier_watcher: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}

#include "fake_status_notifier_watcher.moc"
