// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tumblin {

// The full path of the running executable as Windows names it, in UTF-16, however long it is;
// empty where it cannot be read. executablePath() gives the same in UTF-8.
[[nodiscard]] std::u16string executablePathUtf16();

} // namespace tumblin
