// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/session_manager_connection.hpp"

#include <X11/ICE/ICElib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tumblin {

namespace {

// libICE has marked the connection broken before it calls this, and writes nothing more on it.
// The session manager is gone; the program goes on without it, as a program on Windows goes on
// when nobody asks it to end.
//
// Qt watches the connection's socket for input as long as the application lives, and a closed
// socket reads as ready again and again: the event loop would spin. So the socket's descriptor
// is made to name an event counter that is never ready instead (the number stays valid for Qt,
// which closes it with the connection, and is not handed to anything else in the meantime).
void keepRunning(IceConn connection) {
    const int socket = IceConnectionNumber(connection);
    const int neverReady = eventfd(0, EFD_CLOEXEC);
    if (socket < 0 || neverReady < 0) {
        return;
    }
    dup3(neverReady, socket, O_CLOEXEC);
    close(neverReady);
}

} // namespace

void prepareSessionManagerConnection() {
    // Every writer in the program (Qt's X11 and D-Bus connections, libICE, our own D-Bus
    // transport) handles a failed write; only the signal could end the process. The program
    // starts no other program that would inherit the ignored signal.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(&keepRunning);
}

} // namespace tumblin
