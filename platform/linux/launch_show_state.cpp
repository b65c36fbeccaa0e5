// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/launch_show_state.hpp"

namespace tumblin {

// A Linux launcher passes no show state to the program it starts.
LaunchShowState launchShowState() {
    return LaunchShowState::normal;
}

} // namespace tumblin
