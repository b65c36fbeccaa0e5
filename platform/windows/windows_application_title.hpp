// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The application title of the program whose executable has the full path `path` (UTF-16, as
// GetModuleFileNameW gives it): the file name without its directory, cut at its first ".",
// every character after the first lower-cased by the rules of the user's locale (Unicode's
// case mappings, the locale's own where it has them, as Turkish does for "I"). In UTF-16.
[[nodiscard]] std::u16string applicationTitleOfPath(std::u16string_view path);

// The title of the running program, from its own executable's path.
[[nodiscard]] std::u16string applicationTitle();

} // namespace tumblin
