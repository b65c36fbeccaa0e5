// SPDX-License-Identifier: GPL-3.0-or-later
// fake_login_manager: a stand-in for logind on a private test bus, recording the calls it gets.
//
//   DBUS_SYSTEM_BUS_ADDRESS=ADDRESS fake_login_manager --log FILE
//                                                       [--reply ok|error[:NAME]|never]
//                                                       [--clock real|process]
//
// Connects to the bus named by DBUS_SYSTEM_BUS_ADDRESS, exports /org/freedesktop/login1 and
// owns org.freedesktop.login1, then prints "ready" (one line, flushed) to stdout and serves
// until it is killed or the bus goes away.
//
// Before it acts on a method call on /org/freedesktop/login1 it asks the bus for the caller's
// credentials (GetConnectionCredentials), as logind does; a caller that has left the bus, and so
// cannot be looked up, is refused with the bus's error (org.freedesktop.DBus.Error.NameHasNoOwner)
// and the refusal is written to stderr, not to FILE. Every other method call is appended to FILE
// (created if missing) as one line, written whole:
//   MEMBER [ARGUMENT...] UNIX-TIME-MS
// e.g. "PowerOff true 1767225600123". MEMBER is prefixed with "INTERFACE." unless the interface
// is org.freedesktop.login1.Manager (or not given). A boolean argument reads "true" or "false";
// any other reads SIGNATURE:TEXT, TEXT percent-encoded, e.g. "s:hello%20world". The time is the
// real wall clock, also under a preloaded libfaketime (--clock real, the default), or with
// --clock process the wall clock as this process sees it, which under a libfaketime whose clock
// it shares with the program under test is the program's simulated time. Introspection is
// answered and not logged.
//
// --reply chooses the answer to calls on the Manager interface that expect one: ok (default,
// an empty return), error (org.freedesktop.DBus.Error.AccessDenied, or with error:NAME the error
// NAME, e.g. org.freedesktop.DBus.Error.InteractiveAuthorizationRequired) or never (no answer).
// Calls on other interfaces get org.freedesktop.DBus.Error.UnknownInterface.
//
// Exit status: 2 with a message when DBUS_SYSTEM_BUS_ADDRESS is unset or may lead to the
// machine's own system bus (only unix sockets other than the system bus socket are accepted),
// or for a usage error; 1 when the log cannot be opened, the bus cannot be reached or the name
// is already owned; 0 when the bus goes away.
#include "tests/fake_bus_service/private_bus_service.hpp"
#include "tests/fake_login_manager/fake_login_manager.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdio>

namespace {

constexpr auto kService = "org.freedesktop.login1";
constexpr auto kPath = "/org/freedesktop/login1";

} // namespace

int main(int argc, char** argv) {
    using tumblin::testing::ReplyMode;

    QCoreApplication app(argc, argv);
    tumblin::testing::PrivateBusService service(QStringLiteral("fake_login_manager"),
                                                "DBUS_SYSTEM_BUS_ADDRESS");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake org.freedesktop.login1 on a private test bus."));
    parser.addHelpOption();
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Append one line per call to <file>."),
                                       QStringLiteral("file"));
    const QCommandLineOption replyOption(QStringLiteral("reply"),
                                         QStringLiteral("Answer ok, error or never."),
                                         QStringLiteral("mode"), QStringLiteral("ok"));
    const QCommandLineOption clockOption(
        QStringLiteral("clock"), QStringLiteral("Stamp calls with the real or the process clock."),
        QStringLiteral("clock"), QStringLiteral("real"));
    parser.addOption(logOption);
    parser.addOption(replyOption);
    parser.addOption(clockOption);
    if (!parser.parse(app.arguments())) {
        return service.fail(2, parser.errorText());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (!parser.isSet(logOption) || !parser.positionalArguments().isEmpty()) {
        return service.fail(
            2, QStringLiteral("usage: fake_login_manager --log FILE "
                              "[--reply ok|error[:NAME]|never] [--clock real|process]"));
    }
    const QString replyName = parser.value(replyOption);
    ReplyMode mode = ReplyMode::ok;
    QString errorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
    if (replyName == u"error") {
        mode = ReplyMode::error;
    } else if (replyName.startsWith(u"error:")) {
        mode = ReplyMode::error;
        errorName = replyName.mid(6);
        // Two or more dot-separated elements of letters, digits and '_', none starting with a
        // digit: what D-Bus accepts as an error name.
        static const QRegularExpression errorNamePattern(
            QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
        if (!errorNamePattern.match(errorName).hasMatch()) {
            return service.fail(2, QStringLiteral("\"%1\" is no D-Bus error name").arg(errorName));
        }
    } else if (replyName == u"never") {
        mode = ReplyMode::never;
    } else if (replyName != u"ok") {
        return service.fail(
            2, QStringLiteral("--reply must be ok, error or never, not \"%1\"").arg(replyName));
    }
    const QString clockName = parser.value(clockOption);
    if (clockName != u"real" && clockName != u"process") {
        return service.fail(
            2, QStringLiteral("--clock must be real or process, not \"%1\"").arg(clockName));
    }
    const auto clock = clockName == u"process" ? tumblin::testing::LogClock::process
                                               : tumblin::testing::LogClock::real;

    if (const auto status = service.open(parser.value(logOption))) {
        return *status;
    }
    tumblin::testing::FakeLoginManager manager(service.log(), mode, clock, errorName);
    if (const auto status =
            service.publish(QLatin1String(kPath), &manager, {QLatin1String(kService)})) {
        return *status;
    }
    return service.serve();
}
