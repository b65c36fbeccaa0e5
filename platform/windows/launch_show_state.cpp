// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launch_show_state.hpp"

#include "platform/windows/windows_show_state.hpp"

#include <windows.h>

namespace tumblin {

LaunchShowState launchShowStateOf(unsigned long startupFlags, unsigned short showWindow) {
    // Without STARTF_USESHOWWINDOW the launcher passed no show state, which is SW_SHOWDEFAULT.
    if ((startupFlags & STARTF_USESHOWWINDOW) == 0) {
        return LaunchShowState::normal;
    }
    switch (showWindow) {
    case SW_SHOWMAXIMIZED:
        return LaunchShowState::maximised;
    // What a shortcut set to "Run: Minimised" passes. The other minimising values (SW_MINIMIZE,
    // SW_SHOWMINIMIZED) show the window normally.
    case SW_SHOWMINNOACTIVE:
        return LaunchShowState::minimised;
    default:
        return LaunchShowState::normal;
    }
}

LaunchShowState launchShowState() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return launchShowStateOf(startup.dwFlags, startup.wShowWindow);
}

} // namespace tumblin
