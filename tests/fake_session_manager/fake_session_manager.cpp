// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fake_session_manager/fake_session_manager.hpp"

#include "tests/fake_bus_service/private_bus_service.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QUrl>

namespace tumblin::testing {

namespace {

// A boolean as "true" or "false", an integer as its number, anything else as its D-Bus
// signature, ":" and its text percent-encoded, so that no argument can split the line.
QString rendered(const QVariant& argument) {
    // The exact meta type picks the form, not whether the value could be converted: a string
    // holding "1" takes the last branch and is never logged as a bare number.
    const QMetaType type = argument.metaType();
    if (type == QMetaType::fromType<bool>()) {
        return argument.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<uint>()) {
        return argument.toString();
    }
    // Both values go into one arg() call because the encoded text is full of percent signs: with
    // chained calls, the "%20" in "a%20b" could be taken for a place marker. Encoding turns a
    // space into %20 and a newline into %0A, so the argument stays one word on one line.
    return QStringLiteral("%1:%2").arg(
        QString::fromLatin1(type.name()),
        QString::fromLatin1(QUrl::toPercentEncoding(argument.toString())));
}

} // namespace

namespace {

// GNOME's interface; MATE, Cinnamon and older GNOME also have RequestShutdown() there.
QList<SessionMethod> gnomeMethods(bool withRequestShutdown) {
    const QString interface = QStringLiteral("org.gnome.SessionManager");
    QList<SessionMethod> methods{
        {interface, QStringLiteral("Shutdown"), QString(), true},
        {interface, QStringLiteral("Reboot"), QString(), false},
        {interface, QStringLiteral("Logout"), QStringLiteral("u"), false},
        {interface, QStringLiteral("CanShutdown"), QString(), false},
    };
    // These go at the end of the same interface, so introspect() still writes a single interface
    // element. RequestShutdown() is then a second power-off request beside Shutdown(), and the
    // routes test demands a route for each of the two.
    if (withRequestShutdown) {
        methods.append({interface, QStringLiteral("RequestShutdown"), QString(), true});
        methods.append({interface, QStringLiteral("RequestReboot"), QString(), false});
    }
    return methods;
}

// Each row is a nested aggregate whose order must follow FakeDesktop and SessionManagerShape:
// names, path, methods, refusal name and message, then the optional cancel pair. A row that stops
// after the refusal message gets empty cancel strings from the member defaults, and main() turns
// down --reply cancel for it. Keep methods of one interface next to each other, since introspect()
// groups neighbours only.
QList<FakeDesktop> allDesktops() {
    const QString gnomeName = QStringLiteral("org.gnome.SessionManager");
    const QString gnomePath = QStringLiteral("/org/gnome/SessionManager");
    const QString gnomeNotRunning = QStringLiteral("org.gnome.SessionManager.NotInRunning");
    const QString gnomeNotRunningMessage =
        QStringLiteral("Shutdown interface is only available during the Running phase");
    const QString failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
    const QString kde = QStringLiteral("org.kde.Shutdown");
    const QString ksmserver = QStringLiteral("org.kde.KSMServerInterface");
    const QString xfce = QStringLiteral("org.xfce.Session.Manager");
    const QString lxqt = QStringLiteral("org.lxqt.session");
    return {
        {QStringLiteral("gnome"),
         QStringLiteral("org.gnome.SessionManager /org/gnome/SessionManager as GNOME 3 and later "
                        "have it: Shutdown() (which there opens the power-off dialog), no "
                        "RequestShutdown()"),
         {{gnomeName},
          gnomePath,
          gnomeMethods(false),
          gnomeNotRunning,
          gnomeNotRunningMessage,
          // gnome-session 43's answer to Shutdown() after Cancel in the shell's dialog: a GIO
          // G_IO_ERROR_CANCELLED, which GDBus sends under a name made from its quark.
          QStringLiteral("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19"),
          QStringLiteral("Operation was cancelled")}},
        {QStringLiteral("mate"),
         QStringLiteral("the same interface as MATE, Cinnamon and older GNOME have it, with "
                        "RequestShutdown() (no dialog)"),
         {{gnomeName}, gnomePath, gnomeMethods(true), gnomeNotRunning, gnomeNotRunningMessage}},
        {QStringLiteral("kde"),
         QStringLiteral("Plasma 5.25 and later: owns org.kde.ksmserver and org.kde.Shutdown, "
                        "serves /Shutdown org.kde.Shutdown.logoutAndShutdown()"),
         {{kde, QStringLiteral("org.kde.ksmserver")},
          QStringLiteral("/Shutdown"),
          {{kde, QStringLiteral("logout"), QString(), false},
           {kde, QStringLiteral("logoutAndShutdown"), QString(), true},
           {kde, QStringLiteral("logoutAndReboot"), QString(), false}},
          failed,
          QStringLiteral("a logout is already in progress")}},
        {QStringLiteral("kde-legacy"),
         QStringLiteral("older Plasma: org.kde.ksmserver /KSMServer "
                        "org.kde.KSMServerInterface.logout(int confirm, int type, int mode)"),
         {{QStringLiteral("org.kde.ksmserver")},
          QStringLiteral("/KSMServer"),
          {{ksmserver, QStringLiteral("logout"), QStringLiteral("iii"), true},
           {ksmserver, QStringLiteral("canShutdown"), QString(), false}},
          failed,
          QStringLiteral("a logout is already in progress")}},
        {QStringLiteral("xfce"),
         QStringLiteral("org.xfce.SessionManager /org/xfce/SessionManager "
                        "org.xfce.Session.Manager.Shutdown(bool allow_save)"),
         {{QStringLiteral("org.xfce.SessionManager")},
          QStringLiteral("/org/xfce/SessionManager"),
          {{xfce, QStringLiteral("Shutdown"), QStringLiteral("b"), true},
           {xfce, QStringLiteral("Logout"), QStringLiteral("bb"), false},
           {xfce, QStringLiteral("CanShutdown"), QString(), false}},
          QStringLiteral("org.xfce.SessionManager.Error.Failed"),
          QStringLiteral("Session manager must be in idle state when requesting a shutdown")}},
        {QStringLiteral("lxqt"),
         QStringLiteral("org.lxqt.session /LXQtSession org.lxqt.session.powerOff()"),
         {{lxqt},
          QStringLiteral("/LXQtSession"),
          {{lxqt, QStringLiteral("powerOff"), QString(), true},
           {lxqt, QStringLiteral("logout"), QString(), false},
           {lxqt, QStringLiteral("reboot"), QString(), false}},
          failed,
          QStringLiteral("the session is ending already")}},
    };
}

} // namespace

// The list is built on the first call and kept, unchanged, until the program exits. This is what
// lets fakeDesktop() return a pointer into it that callers may hold on to.
const QList<FakeDesktop>& fakeDesktops() {
    static const QList<FakeDesktop> desktops = allDesktops();
    return desktops;
}

// Compares names exactly, case included, so "GNOME" finds nothing. The loop variable has to stay a
// reference: the address returned must be that of the table's element, not of a copy that ends
// with the loop.
const FakeDesktop* fakeDesktop(const QString& name) {
    for (const FakeDesktop& desktop : fakeDesktops()) {
        if (desktop.name == name) {
            return &desktop;
        }
    }
    return nullptr;
}

// Walks the method table once and opens an interface element whenever the interface differs from
// that of the method before. The result is only the inner part of the XML; handleMessage() has
// introspectionDocument() complete it before sending. A path other than the object's own gives an
// empty string.
QString FakeSessionManager::introspect(const QString& path) const {
    if (path != shape_.path) {
        return {};
    }
    QString xml;
    QString openInterface;
    for (const SessionMethod& method : shape_.methods) {
        // Only the previous interface is remembered, so a table ordered A, B, A would list A
        // twice.
        if (method.interface != openInterface) {
            if (!openInterface.isEmpty()) {
                xml += QStringLiteral("</interface>");
            }
            xml += QStringLiteral("<interface name=\"%1\">").arg(method.interface);
            openInterface = method.interface;
        }
        xml += QStringLiteral("<method name=\"%1\">").arg(method.member);
        // One character makes one argument: "iii" gives three arguments of type i. That holds for
        // the single-letter types in the table; a container such as "as" would be split into two
        // arguments.
        for (const QChar type : method.signature) {
            xml += QStringLiteral("<arg type=\"%1\" direction=\"in\"/>").arg(type);
        }
        xml += QStringLiteral("</method>");
    }
    // With no methods no element was ever opened, so there is none to close.
    return openInterface.isEmpty() ? xml : xml + QStringLiteral("</interface>");
}

// Returns true once the message has been dealt with, even if no answer went out, and false only
// for something other than a method call. The checks run from the call itself to the caller: path
// and method, then signature, then who asks, and only a call that passes them all reaches the
// configured reply.
bool FakeSessionManager::handleMessage(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    // Handled before record(), so a client that introspects the object first adds no lines to the
    // log.
    if (message.interface() == u"org.freedesktop.DBus.Introspectable") {
        connection.send(message.createReply(introspectionDocument(introspect(message.path()))));
        return true;
    }
    record(message);
    // A caller may mark its call as wanting no reply; it is still logged and checked, but nothing
    // is sent back.
    const auto reply = [&](const QDBusMessage& answer) {
        if (message.isReplyRequired()) {
            connection.send(answer);
        }
    };
    const SessionMethod* found = nullptr;
    for (const SessionMethod& method : shape_.methods) {
        // No interface given: the first method of that name, as D-Bus services match.
        if (method.member == message.member() &&
            (message.interface().isEmpty() || message.interface() == method.interface)) {
            found = &method;
            break;
        }
    }
    // A known method on the wrong path is refused just like an unknown method. This test must also
    // stay ahead of the signature check, which dereferences found.
    if (message.path() != shape_.path || found == nullptr) {
        reply(message.createErrorReply(
            QDBusError::UnknownMethod,
            QStringLiteral("No such method \"%1\" on %2").arg(message.member(), message.path())));
        return true;
    }
    // The whole signature must match: KSMServerInterface.logout with two integers arrives as "ii"
    // and is refused against "iii". Methods without arguments store a null QString, which compares
    // equal to an empty signature. Since the method was chosen by name alone, two entries
    // differing only in signature would not work as overloads.
    if (message.signature() != found->signature) {
        reply(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes \"%2\", not \"%3\"")
                .arg(found->member, found->signature, message.signature())));
        return true;
    }
    // Who asks: the real ones look the caller up (its Unix user, its session, its process)
    // before they end a session, and a caller that has gone cannot be looked up.
    const QDBusError unknownCaller = lookUpCaller(message, connection);
    if (unknownCaller.isValid()) {
        reply(message.createErrorReply(QDBusError::AccessDenied,
                                       QStringLiteral("cannot look up the caller %1: %2")
                                           .arg(message.service(), unknownCaller.message())));
        return true;
    }
    // The configured reply applies to power-off requests only; Logout or CanShutdown gets an empty
    // return even when the mode is error or never.
    if (!found->powersOff) {
        reply(message.createReply());
        return true;
    }
    switch (reply_) {
    case SessionReply::ok:
        reply(message.createReply());
        break;
    case SessionReply::error:
        reply(message.createErrorReply(shape_.refusalName, shape_.refusalMessage));
        break;
    // Relies on the shape having a cancel error, which main() makes sure of before it builds the
    // manager.
    case SessionReply::cancel:
        reply(message.createErrorReply(shape_.cancelName, shape_.cancelMessage));
        break;
    // Nothing is sent, yet the function still returns true, so that Qt does not answer the call
    // with an error of its own. The caller is left waiting until it gives up.
    case SessionReply::never:
        break;
    }
    return true;
}

void FakeSessionManager::record(const QDBusMessage& message) {
    // The interface is logged as the caller sent it, so a call that names none gives a line
    // starting with the dot, such as ".Shutdown".
    QString line = message.interface() + u'.' + message.member();
    for (const QVariant& argument : message.arguments()) {
        line += u' ' + rendered(argument);
    }
    line += u'\n';
    // One unbuffered write per call, so a reader never sees half a line.
    log_.write(line.toUtf8());
}

} // namespace tumblin::testing
