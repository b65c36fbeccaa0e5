// SPDX-License-Identifier: GPL-3.0-or-later
// tumblin.exe: the shutdown timer's Windows program.

#include "win32/program.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    return tumblin::win32::runProgram(instance);
}
