// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fake_login_manager/fake_login_manager.hpp"

#include "tests/fake_bus_service/private_bus_service.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace tumblin::testing {

namespace {

constexpr auto kManagerInterface = "org.freedesktop.login1.Manager";

// The real wall clock in milliseconds since the Unix epoch. The raw system call passes by a
// libfaketime that may have been preloaded into this process along with the program under test,
// so that the log always tells real time.
long long realTimeMs() {
    timespec now{};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The wall clock through the C library, where a preloaded libfaketime answers with its
// simulated time: shared with the program under test, it stamps the calls in the program's time.
long long processTimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// A boolean as "true" or "false"; any other value as its D-Bus signature, ":" and its text
// percent-encoded, so that a string "true" is never mistaken for the boolean and no argument
// can split the line.
QString rendered(const QVariant& argument) {
    if (argument.metaType() == QMetaType::fromType<bool>()) {
        return argument.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    QString signature;
    QString text;
    if (argument.metaType() == QMetaType::fromType<QDBusArgument>()) {
        signature = qvariant_cast<QDBusArgument>(argument).currentSignature();
    } else {
        signature = QString::fromLatin1(QDBusMetaType::typeToSignature(argument.metaType()));
        text = argument.toString();
    }
    return signature + u':' + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString FakeLoginManager::introspect(const QString&) const {
    return QStringLiteral("<interface name=\"org.freedesktop.login1.Manager\">"
                          "<method name=\"PowerOff\"><arg name=\"interactive\" type=\"b\" "
                          "direction=\"in\"/></method>"
                          "</interface>");
}

bool FakeLoginManager::handleMessage(const QDBusMessage& message,
                                     const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    if (message.interface() == u"org.freedesktop.DBus.Introspectable" &&
        message.member() == u"Introspect") {
        connection.send(message.createReply(introspectionDocument(introspect(message.path()))));
        return true;
    }
    // As logind does before it acts on a call: ask the bus who sent it. A caller that has left
    // the bus cannot be looked up, and its call is refused.
    const QDBusError unknownCaller = lookUpCaller(message, connection);
    if (unknownCaller.isValid()) {
        std::fprintf(stderr, "fake_login_manager: refused %s from %s: %s: %s\n",
                     qPrintable(message.member()), qPrintable(message.service()),
                     qPrintable(unknownCaller.name()), qPrintable(unknownCaller.message()));
        if (message.isReplyRequired()) {
            connection.send(message.createErrorReply(unknownCaller));
        }
        return true;
    }
    record(message);
    if (!message.isReplyRequired()) {
        return true;
    }
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(kManagerInterface)) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface,
                                                 QStringLiteral("fake login manager")));
        return true;
    }
    switch (mode_) {
    case ReplyMode::ok:
        connection.send(message.createReply());
        break;
    case ReplyMode::error:
        connection.send(
            message.createErrorReply(errorName_, QStringLiteral("fake login manager refuses")));
        break;
    case ReplyMode::never:
        break;
    }
    return true;
}

void FakeLoginManager::record(const QDBusMessage& message) {
    QString line = message.member();
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(kManagerInterface)) {
        line = message.interface() + u'.' + line;
    }
    for (const QVariant& argument : message.arguments()) {
        line += u' ' + rendered(argument);
    }
    line += u' ' + QString::number(clock_ == LogClock::process ? processTimeMs() : realTimeMs()) +
            u'\n';
    // One unbuffered write per call, so a reader never sees half a line.
    log_.write(line.toUtf8());
}

} // namespace tumblin::testing
