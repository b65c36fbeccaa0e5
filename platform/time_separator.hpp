// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tumblin {

// The time separator of the user's regional settings (on Linux: of the LC_TIME locale's time
// format), read afresh at every call: always one character, in UTF-8, ":" where none is known.
[[nodiscard]] std::string timeSeparator();

} // namespace tumblin
