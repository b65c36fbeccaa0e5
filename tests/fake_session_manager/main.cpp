// SPDX-License-Identifier: GPL-3.0-or-later
// fake_session_manager: a stand-in for a desktop's session manager on a private test bus,
// recording the calls it gets.
//
//   DBUS_SESSION_BUS_ADDRESS=ADDRESS fake_session_manager --desktop DESKTOP --log FILE
//                                                         [--reply ok|error|never|cancel]
//
// DESKTOP names one of the desktops of the table in fake_session_manager.cpp (gnome, mate,
// kde, kde-legacy, xfce, lxqt, ...; --help lists them with what each stands in for).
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
// (the error the real one refuses with when it cannot end the session now), never, or, for
// gnome only, cancel. Xfce, LXQt, MATE and Plasma answer at once, as ok does; whatever stops
// the power-off after that (the user's Cancel in a program's save dialog, a program that
// refuses to quit during Plasma's logout) happens inside the session and never reaches the
// caller. gnome-session 43 answers Shutdown() only when the user has pressed Cancel in the
// shell's dialog, with the error
// org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19 "Operation was cancelled"
// (cancel); a confirmed dialog, or its countdown, ends the session without an answer (never).
// ok, for gnome, is an answer gnome-session 43 was not seen to give; it serves tests that look
// only at which calls were made.
//
// Exit status: 2 with a message when DBUS_SESSION_BUS_ADDRESS is unset or may lead to the
// machine's own system bus, or for a usage error; 1 when the log cannot be opened, the bus
// cannot be reached or a name is owned already; 0 when the bus goes away.
#include "tests/fake_bus_service/private_bus_service.hpp"
#include "tests/fake_session_manager/fake_session_manager.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    using tumblin::testing::FakeDesktop;
    using tumblin::testing::SessionReply;

    QCoreApplication app(argc, argv);
    tumblin::testing::PrivateBusService service(QStringLiteral("fake_session_manager"),
                                                "DBUS_SESSION_BUS_ADDRESS");
    QStringList names;
    QString about = QStringLiteral("A fake desktop session manager on a private test bus, one of");
    for (const FakeDesktop& desktop : tumblin::testing::fakeDesktops()) {
        names.append(desktop.name);
        about += QStringLiteral("\n  %1  %2").arg(desktop.name, -10).arg(desktop.about);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(about);
    parser.addHelpOption();
    const QCommandLineOption desktopOption(QStringLiteral("desktop"),
                                           QStringLiteral("One of: %1.").arg(names.join(u", ")),
                                           QStringLiteral("desktop"));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Append one line per call to <file>."),
                                       QStringLiteral("file"));
    const QCommandLineOption replyOption(QStringLiteral("reply"),
                                         QStringLiteral("Answer ok, error, never or cancel."),
                                         QStringLiteral("mode"), QStringLiteral("ok"));
    parser.addOption(desktopOption);
    parser.addOption(logOption);
    parser.addOption(replyOption);
    const QString usage = QStringLiteral("usage: fake_session_manager --desktop %1 --log FILE "
                                         "[--reply ok|error|never|cancel]")
                              .arg(names.join(u'|'));
    if (!parser.parse(app.arguments())) {
        return service.fail(2, parser.errorText() + u'\n' + usage);
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (!parser.isSet(logOption) || !parser.isSet(desktopOption) ||
        !parser.positionalArguments().isEmpty()) {
        return service.fail(2, usage);
    }
    const FakeDesktop* desktop = tumblin::testing::fakeDesktop(parser.value(desktopOption));
    if (desktop == nullptr) {
        return service.fail(
            2, QStringLiteral("unknown desktop \"%1\"\n").arg(parser.value(desktopOption)) + usage);
    }
    const std::map<QString, SessionReply> replies{{QStringLiteral("ok"), SessionReply::ok},
                                                  {QStringLiteral("error"), SessionReply::error},
                                                  {QStringLiteral("never"), SessionReply::never},
                                                  {QStringLiteral("cancel"), SessionReply::cancel}};
    const auto reply = replies.find(parser.value(replyOption));
    if (reply == replies.end()) {
        return service.fail(2,
                            QStringLiteral("--reply must be ok, error, never or cancel, not \"%1\"")
                                .arg(parser.value(replyOption)));
    }
    const tumblin::testing::SessionManagerShape& shape = desktop->shape;
    if (reply->second == SessionReply::cancel && shape.cancelName.isEmpty()) {
        return service.fail(2, QStringLiteral("--reply cancel: the %1 session manager answers at "
                                              "once; a Cancel there never reaches the caller")
                                   .arg(parser.value(desktopOption)));
    }

    if (const auto status = service.open(parser.value(logOption))) {
        return *status;
    }
    tumblin::testing::FakeSessionManager manager(service.log(), shape, reply->second);
    if (const auto status = service.publish(shape.path, &manager, shape.names)) {
        return *status;
    }
    return service.serve();
}
