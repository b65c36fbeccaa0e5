// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/launch_show_state.hpp"

namespace tumblin {

// The launcher's show state as the start-up information gives it: `startupFlags` is its dwFlags,
// `showWindow` its wShowWindow, read only where the flags hold STARTF_USESHOWWINDOW.
[[nodiscard]] LaunchShowState launchShowStateOf(unsigned long startupFlags,
                                                unsigned short showWindow);

} // namespace tumblin
