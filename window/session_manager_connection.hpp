// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tumblin {

// Makes a peer's closed connection harmless to the process: run first in main(), before the
// application object connects to the desktop's session manager (the X Session Management
// Protocol, over ICE).
//
// A write to a socket whose peer has closed it fails with EPIPE instead of ending the process by
// SIGPIPE, and a failed read or write on the session manager's ICE connection leaves that
// connection dead instead of ending the process (libICE's own handler calls exit(1)).
// gnome-session closes the connection as soon as it has told its clients to die, and Qt still
// says goodbye on it as the application object goes.
void prepareSessionManagerConnection();

} // namespace tumblin
