// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fake_bus_service/private_bus_service.hpp"

#include "tests/support/system_bus_guard.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <utility>

namespace tumblin::testing {

namespace {
// The bus answers at once; this only keeps a broken bus from holding the fake for good.
constexpr int kLookupTimeoutMs = 10'000;
// Sets how late serve() may notice a lost bus: about half a second.
constexpr int kBusWatchMs = 500;
} // namespace

PrivateBusService::PrivateBusService(QString program, const char* busVariable)
    : program_(std::move(program)), busVariable_(busVariable) {}

// Hands the status back so that a caller can print and leave in one statement, as in "return
// fail(1, ...)".
int PrivateBusService::fail(int status, const QString& message) const {
    std::fprintf(stderr, "%s: %s\n", qPrintable(program_), qPrintable(message));
    return status;
}

// The address is checked first, so a refused bus is never contacted and no log file is created. An
// empty optional means success; a value is the status to exit with, 2 for a refused address and 1
// for a failed log or connection.
std::optional<int> PrivateBusService::open(const QString& logPath) {
    const QString address = qEnvironmentVariable(busVariable_);
    if (!isPrivateTestBusAddress(address)) {
        return fail(2, QStringLiteral("refusing to run: %1 \"%2\" is unset or may be the "
                                      "machine's own bus; start a private bus "
                                      "(tests/private_bus.sh)")
                           .arg(QLatin1String(busVariable_), address));
    }
    log_.setFileName(logPath);
    // Unbuffered makes each write reach the file at once, where a test can read it while the fake
    // runs.
    if (!log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return fail(1, QStringLiteral("cannot open %1: %2").arg(logPath, log_.errorString()));
    }
    bus_ = QDBusConnection::connectToBus(address, program_);
    if (!bus_.isConnected()) {
        return fail(
            1, QStringLiteral("cannot connect to %1: %2").arg(address, bus_.lastError().message()));
    }
    return std::nullopt;
}

// Needs a successful open(). The object is exported before the names are claimed, so a caller that
// sees a name appear finds the object already there. A failure partway leaves earlier names owned
// until the connection ends.
std::optional<int> PrivateBusService::publish(const QString& path, QDBusVirtualObject* object,
                                              const QStringList& names) {
    if (!bus_.registerVirtualObject(path, object)) {
        return fail(1, QStringLiteral("cannot export %1").arg(path));
    }
    for (const QString& name : names) {
        // DontQueueService makes a taken name fail at once instead of leaving this process waiting
        // in line for it.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
            bus_.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
        // An invalid reply means the request to the bus itself failed; a valid one can still say
        // that the name was not granted, which is tested next.
        if (!owned.isValid()) {
            return fail(1, QStringLiteral("cannot own %1: %2").arg(name, owned.error().message()));
        }
        if (owned.value() != QDBusConnectionInterface::ServiceRegistered) {
            return fail(1, QStringLiteral("cannot own %1: it has an owner already").arg(name));
        }
    }
    return std::nullopt;
}

// Call after publish(), since "ready" tells the test it may start calling. Calls that arrive
// before exec() wait on the connection until the event loop runs.
int PrivateBusService::serve() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QTimer busWatch;
    // Polls the connection state and ends the event loop with 0, which exec() below returns. The
    // timer lives on this stack frame, which lasts as long as the loop.
    QObject::connect(&busWatch, &QTimer::timeout, QCoreApplication::instance(), [this] {
        if (!bus_.isConnected()) {
            QCoreApplication::exit(0);
        }
    });
    busWatch.start(kBusWatchMs);
    return QCoreApplication::exec();
}

// Inserts the text unescaped, so interfaces must already be well-formed XML.
QString introspectionDocument(const QString& interfaces) {
    return QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection "
                          "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                          "introspect.dtd\">\n<node>") +
           interfaces + QStringLiteral("</node>\n");
}

QDBusError lookUpCaller(const QDBusMessage& message, const QDBusConnection& connection) {
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    // For a received message, service() is the sender's unique bus name, such as ":1.42".
    lookup << message.service();
    // Blocks the calling thread until the bus answers or the timeout passes; a timeout also comes
    // back as an error message.
    const QDBusMessage answer = connection.call(lookup, QDBus::Block, kLookupTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        return QDBusError(answer);
    }
    // A reply without arguments becomes an empty map and so ends in the AccessDenied error below.
    const QVariantMap credentials = answer.arguments().isEmpty()
                                        ? QVariantMap()
                                        : qdbus_cast<QVariantMap>(answer.arguments().constFirst());
    if (!credentials.contains(QStringLiteral("UnixUserID"))) {
        return QDBusError(QDBusError::AccessDenied,
                          QStringLiteral("the bus does not know the caller's user"));
    }
    // A default QDBusError is not valid, which callers read as "caller known".
    return {};
}

} // namespace tumblin::testing
