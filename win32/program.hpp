// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace tumblin::win32 {

// The program from start to end: its windows made, the message loop run until the main window
// is closed. Returns the exit status: 0, or 1 when a window could not be made at start, which
// the error box has then told the user.
int runProgram(HINSTANCE instance);

} // namespace tumblin::win32
