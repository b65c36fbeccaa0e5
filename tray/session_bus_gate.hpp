// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <optional>

namespace tumblin {

// Whether the GUI thread may use the session bus, and through which connection. Qt makes its
// session bus connection (QDBusConnection::sessionBus()) on first use, in the caller's thread,
// and waits there for the bus to answer for as long as it takes: without end where the bus takes
// connections and never answers. So the program's start shuts the gate until the bus has been
// seen to answer, and opens it with a connection made off the GUI thread; code on the GUI thread
// asks here before it uses the bus. Open unless shut: a program (or a test) that never shuts it
// uses Qt's session bus connection as it always did.
class SessionBusGate : public QObject {
    Q_OBJECT
public:
    // The one gate of the process, on the GUI thread.
    [[nodiscard]] static SessionBusGate& instance();

    [[nodiscard]] bool open() const { return open_; }
    // The connection to use while open: the one it was opened with, or Qt's session bus
    // connection where it was never shut.
    [[nodiscard]] QDBusConnection connection() const;

    void shut() { open_ = false; }
    // Opens the gate with `bus`, a connection that answers, and tells of it; nothing where it is
    // open already.
    void openWith(const QDBusConnection& bus);

signals:
    // The gate has opened: connection() answers at once now.
    void opened();

private:
    SessionBusGate() = default;

    bool open_ = true;
    std::optional<QDBusConnection> bus_;
};

} // namespace tumblin
