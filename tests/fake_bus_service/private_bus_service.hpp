// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusMessage;
class QDBusVirtualObject;

namespace tumblin::testing {

// What the test fakes (tests/fake_login_manager, tests/fake_session_manager) do alike: serve one
// object under well-known names on a private test bus, log the calls they get to a file, and
// say "ready" on standard output once they serve. Every step that fails writes one line
// "PROGRAM: MESSAGE" to standard error and gives the exit status to end with.
class PrivateBusService {
public:
    // busVariable: the environment variable that names the bus (DBUS_SYSTEM_BUS_ADDRESS or
    // DBUS_SESSION_BUS_ADDRESS); it must name a private test bus, never the machine's own.
    PrivateBusService(QString program, const char* busVariable);

    int fail(int status, const QString& message) const;

    // Opens the log for appending and connects to the bus; the exit status on failure.
    [[nodiscard]] std::optional<int> open(const QString& logPath);
    [[nodiscard]] QFile& log() { return log_; }
    [[nodiscard]] QDBusConnection& bus() { return bus_; }

    // Serves the object at path and owns the names (none may have an owner yet); the exit status
    // on failure.
    [[nodiscard]] std::optional<int> publish(const QString& path, QDBusVirtualObject* object,
                                             const QStringList& names);

    // Says "ready" and serves until the bus goes away (status 0), so that a test that stops its
    // bus leaves no fake behind.
    int serve();

private:
    QString program_;
    const char* busVariable_;
    QFile log_;
    QDBusConnection bus_{QString()};
};

// An introspection document holding the given interface elements.
[[nodiscard]] QString introspectionDocument(const QString& interfaces);

// What the real services do before they act on a call: ask the bus who sent it (its
// credentials, GetConnectionCredentials). A caller that has left the bus cannot be looked up;
// the error says so. No error: the caller is known, with its Unix user.
[[nodiscard]] QDBusError lookUpCaller(const QDBusMessage& message,
                                      const QDBusConnection& connection);

} // namespace tumblin::testing
