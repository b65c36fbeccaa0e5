// fake_session_manager: a stand-in for a desktop's session manager on a private test bus,
// recording the calls it gets.
//
//   DBUS_SESSION_BUS_ADDRESS=ADDRESS fake_session_manager --desktop DESKTOP --log FILE
//                                                         [--reply ok|error|never]
//
// DESKTOP is one of
//   gnome       org.gnome.SessionManager /org/gnome/SessionManager as GNOME 3 and later have
//               it: Shutdown() (which there opens the power-off dialog), no RequestShutdown()
//   mate        the same interface as MATE, Cinnamon and older GNOME have it, with
//               RequestShutdown() (no dialog)
//   kde         Plasma 5.25 and later: owns org.kde.ksmserver and org.kde.Shutdown, serves
//               /Shutdown org.kde.Shutdown.logoutAndShutdown()
//   kde-legacy  older Plasma: org.kde.ksmserver /KSMServer
//               org.kde.KSMServerInterface.logout(int confirm, int type, int mode)
//   xfce        org.xfce.SessionManager /org/xfce/SessionManager
//               org.xfce.Session.Manager.Shutdown(bool allow_save)
//   lxqt        org.lxqt.session /LXQtSession org.lxqt.session.powerOff()
//
// Connects to the bus named by DBUS_SESSION_BUS_ADDRESS, owns the desktop's names, prints
// "ready" (one line, flushed) to stdout and serves until it is killed or the bus goes away.
// Every method call on its object but introspection is appended to FILE as one line, written
// whole: "INTERFACE.MEMBER [ARGUMENT...]", a boolean as true/false, an integer as its number,
// e.g. "org.xfce.Session.Manager.Shutdown true" or "org.kde.KSMServerInterface.logout 0 2 2".
//
// A call with the wrong signature gets InvalidArgs, an unknown one UnknownMethod, and a caller
// whose Unix user the bus cannot tell (it has gone) AccessDenied, as from the real ones. The
// power-off request itself is answered as --reply says: ok (default, an empty return), error
// (the error the real one refuses with when it cannot end the session now) or never.
//
// Exit status: 2 with a message when DBUS_SESSION_BUS_ADDRESS is unset or may lead to the
// machine's own system bus, or for a usage error; 1 when the log cannot be opened, the bus
// cannot be reached or a name is owned already; 0 when the bus goes away.
#include "fake_session_manager.hpp"
#include "system_bus_guard.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <cstdio>
#include <map>

namespace {

int fail(int status, const QString& message) {
    std::fprintf(stderr, "fake_session_manager: %s\n", qPrintable(message));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    using tumblin::testing::Desktop;
    using tumblin::testing::SessionReply;

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake desktop session manager on a private test bus."));
    parser.addHelpOption();
    const QCommandLineOption desktopOption(
        QStringLiteral("desktop"), QStringLiteral("gnome, mate, kde, kde-legacy, xfce or lxqt."),
        QStringLiteral("desktop"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Append one line per call to <file>."),
                                       QStringLiteral("file"));
    const QCommandLineOption replyOption(QStringLiteral("reply"),
                                         QStringLiteral("Answer ok, error or never."),
                                         QStringLiteral("mode"), QStringLiteral("ok"));
    parser.addOption(desktopOption);
    parser.addOption(logOption);
    parser.addOption(replyOption);
    const QString usage = QStringLiteral(
        "usage: fake_session_manager --desktop gnome|mate|kde|kde-legacy|xfce|lxqt --log FILE "
        "[--reply ok|error|never]");
    if (!parser.parse(app.arguments())) {
        return fail(2, parser.errorText() + u'\n' + usage);
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (!parser.isSet(logOption) || !parser.isSet(desktopOption) ||
        !parser.positionalArguments().isEmpty()) {
        return fail(2, usage);
    }
    const std::map<QString, Desktop> desktops{{QStringLiteral("gnome"), Desktop::gnome},
                                              {QStringLiteral("mate"), Desktop::mate},
                                              {QStringLiteral("kde"), Desktop::kde},
                                              {QStringLiteral("kde-legacy"), Desktop::kdeLegacy},
                                              {QStringLiteral("xfce"), Desktop::xfce},
                                              {QStringLiteral("lxqt"), Desktop::lxqt}};
    const auto desktop = desktops.find(parser.value(desktopOption));
    if (desktop == desktops.end()) {
        return fail(2, QStringLiteral("unknown desktop \"%1\"\n").arg(parser.value(desktopOption)) +
                           usage);
    }
    const std::map<QString, SessionReply> replies{{QStringLiteral("ok"), SessionReply::ok},
                                                  {QStringLiteral("error"), SessionReply::error},
                                                  {QStringLiteral("never"), SessionReply::never}};
    const auto reply = replies.find(parser.value(replyOption));
    if (reply == replies.end()) {
        return fail(2, QStringLiteral("--reply must be ok, error or never, not \"%1\"")
                           .arg(parser.value(replyOption)));
    }

    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!tumblin::testing::isPrivateTestBusAddress(address)) {
        return fail(2, QStringLiteral("refusing to run: DBUS_SESSION_BUS_ADDRESS \"%1\" is unset "
                                      "or may be the machine's own system bus; start a private "
                                      "bus (tests/private_bus.sh)")
                           .arg(address));
    }

    QFile log(parser.value(logOption));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return fail(1, QStringLiteral("cannot open %1: %2").arg(log.fileName(), log.errorString()));
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(address, QStringLiteral("fake_session_manager"));
    if (!bus.isConnected()) {
        return fail(
            1, QStringLiteral("cannot connect to %1: %2").arg(address, bus.lastError().message()));
    }
    const tumblin::testing::SessionManagerShape shape = tumblin::testing::shapeOf(desktop->second);
    tumblin::testing::FakeSessionManager manager(log, shape, reply->second);
    if (!bus.registerVirtualObject(shape.path, &manager)) {
        return fail(1, QStringLiteral("cannot export %1").arg(shape.path));
    }
    for (const QString& name : shape.names) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
            return fail(1, QStringLiteral("cannot own %1").arg(name));
        }
    }

    std::fputs("ready\n", stdout);
    std::fflush(stdout);

    // Outlive no bus: a test that stops its bus leaves no fake behind.
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, &app, [&bus] {
        if (!bus.isConnected()) {
            QCoreApplication::exit(0);
        }
    });
    busWatch.start(500);
    return QCoreApplication::exec();
}
