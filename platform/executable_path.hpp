// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tumblin {

// The full path of the running executable as the operating system names it, in its own bytes
// (no encoding is assumed); empty where it cannot be read.
[[nodiscard]] std::string executablePath();

} // namespace tumblin
