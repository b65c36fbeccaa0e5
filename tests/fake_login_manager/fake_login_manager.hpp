#pragma once

#include <QDBusVirtualObject>
#include <QFile>

namespace tumblin::testing {

// How the fake answers the calls on the login manager interface.
enum class ReplyMode {
    ok,    // an empty method return, as logind gives once it has accepted a PowerOff
    error, // org.freedesktop.DBus.Error.AccessDenied
    never, // no answer at all: the caller's call stays pending until it gives up
};

// Which clock stamps each logged call.
enum class LogClock {
    real,    // the real wall clock, also under a preloaded libfaketime
    process, // the wall clock as this process sees it: a preloaded libfaketime's simulated one
};

// Stands in for logind's /org/freedesktop/login1 object: every method call that reaches it,
// whatever its interface and member, is appended to the log as one line, so that a test sees a
// wrong call as plainly as the right one.
class FakeLoginManager final : public QDBusVirtualObject {
public:
    FakeLoginManager(QFile& log, ReplyMode mode, LogClock clock = LogClock::real)
        : log_(log), mode_(mode), clock_(clock) {}

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void record(const QDBusMessage& message);

    QFile& log_;
    ReplyMode mode_;
    LogClock clock_;
};

} // namespace tumblin::testing
