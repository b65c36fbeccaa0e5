// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusError>
#include <QDBusVirtualObject>
#include <QFile>
#include <QString>
#include <utility>

namespace tumblin::testing {

// How the fake answers the calls on the login manager interface.
enum class ReplyMode {
    ok,    // an empty method return, as logind gives once it has accepted a PowerOff
    error, // an error reply, by default org.freedesktop.DBus.Error.AccessDenied
    never, // no answer at all: the caller's call stays pending until it gives up
};

// Which clock stamps each logged call.
enum class LogClock {
    real,    // the real wall clock, also under a preloaded libfaketime
    process, // the wall clock as this process sees it: a preloaded libfaketime's simulated one
};

// Stands in for logind's /org/freedesktop/login1 object. Like logind, it first asks the bus who
// sent a call (GetConnectionCredentials) and refuses the call with the bus's error when the
// caller cannot be looked up, because it has left the bus. Every other method call, whatever
// its interface and member, is appended to the log as one line, so that a test sees a wrong call
// as plainly as the right one.
class FakeLoginManager final : public QDBusVirtualObject {
public:
    FakeLoginManager(QFile& log, ReplyMode mode, LogClock clock = LogClock::real,
                     QString errorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
        : log_(log), mode_(mode), clock_(clock), errorName_(std::move(errorName)) {}

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // The bus's error when it cannot say which Unix user sent the message, or no error.
    void record(const QDBusMessage& message);

    QFile& log_;
    ReplyMode mode_;
    LogClock clock_;
    QString errorName_;
};

} // namespace tumblin::testing
