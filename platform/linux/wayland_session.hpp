// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tumblin {

// Whether the session is a Wayland one, from its WAYLAND_DISPLAY and XDG_SESSION_TYPE (nullptr
// where one is not set). The front end decides both which Qt platform to ask for and how the
// desktop reports a minimise by this one rule, so that the two never disagree.
[[nodiscard]] bool isWaylandSession(const char* waylandDisplay, const char* sessionType);

// The same for this process's environment.
[[nodiscard]] bool isWaylandSession();

} // namespace tumblin
