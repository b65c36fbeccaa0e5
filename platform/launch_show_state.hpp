// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tumblin {

// How the program's launcher asked its first window to be shown.
enum class LaunchShowState { normal, minimised, maximised };

// The launcher's wish, read once at start-up. On Windows: the show state the starting process
// passed (a shortcut set to "Run: Minimised" or "Maximised"); where the system has no such wish
// to pass on, normal.
[[nodiscard]] LaunchShowState launchShowState();

} // namespace tumblin
