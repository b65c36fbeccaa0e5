// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusVirtualObject>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tumblin::testing {

// How the fake answers a well-formed power-off request.
enum class SessionReply {
    ok,     // an empty method return: the session manager has taken the request
    error,  // the error the real one gives when it cannot take it now
    never,  // no answer at all
    cancel, // GNOME only: the user pressed Cancel in the power-off dialog
};

// One method the fake's object has: interface, member and input signature.
struct SessionMethod {
    QString interface;
    QString member;
    QString signature;
    bool powersOff; // the request the program may make; any other method is answered plainly
};

// The D-Bus shape of one desktop's session manager.
struct SessionManagerShape {
    QStringList names; // well-known names owned, the first one being the service called
    QString path;
    QList<SessionMethod> methods;
    QString refusalName; // the error name the real one refuses with
    QString refusalMessage;
    // The error the real one answers the power-off request with when the user cancels it in its
    // dialog; empty where the answer never says so (the desktop answers at once, and a Cancel
    // comes later, inside the session).
    QString cancelName = {};
    QString cancelMessage = {};
};

// One desktop whose session manager the fake stands in for: its name on the command line
// (--desktop), what it is, and its session manager's D-Bus shape.
struct FakeDesktop {
    QString name;
    QString about;
    SessionManagerShape shape;
};

// Every desktop the fake knows, as the real ones were seen to be: the one table of them, which
// the command line, its help and the check against the program's own routes all read.
[[nodiscard]] const QList<FakeDesktop>& fakeDesktops();

// The desktop of that name; null for one the fake does not know.
[[nodiscard]] const FakeDesktop* fakeDesktop(const QString& name);

// Serves one desktop's session manager object. Every method call that reaches it is appended to
// the log as one line, "INTERFACE.MEMBER [ARGUMENT...]", before it is checked, so that a wrong
// call is seen as plainly as the right one. As the real ones do, it refuses a call whose
// signature is not the method's (InvalidArgs), an unknown method (UnknownMethod) and a caller
// the bus cannot name a Unix user for (one that has already gone, say).
class FakeSessionManager final : public QDBusVirtualObject {
public:
    FakeSessionManager(QFile& log, SessionManagerShape shape, SessionReply reply)
        : log_(log), shape_(std::move(shape)), reply_(reply) {}

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void record(const QDBusMessage& message);

    QFile& log_;
    SessionManagerShape shape_;
    SessionReply reply_;
};

} // namespace tumblin::testing
