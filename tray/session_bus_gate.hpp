#pragma once

#include <QObject>

namespace tumblin {

// Whether the GUI thread may use Qt's session bus connection (QDBusConnection::sessionBus()):
// Qt makes that connection on first use, in the caller's thread, and waits for the bus to answer
// for as long as it takes, without end where the bus takes connections and never answers. So
// the program's start shuts the gate until the bus has been seen to answer, and opens it once
// Qt's connection to the bus is made; code on the GUI thread asks here before it uses the bus.
// Open unless shut: a program (or a test) that never shuts it uses the bus as it always did.
class SessionBusGate : public QObject {
    Q_OBJECT
public:
    // The one gate of the process, on the GUI thread.
    [[nodiscard]] static SessionBusGate& instance();

    [[nodiscard]] bool open() const { return open_; }
    void shut() { open_ = false; }
    // Opens the gate and tells of it; nothing where it is open already.
    void openNow();

signals:
    // The gate has opened: QDBusConnection::sessionBus() answers at once now.
    void opened();

private:
    SessionBusGate() = default;

    bool open_ = true;
};

} // namespace tumblin
