#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The application title of the program whose executable has the full path `ansiPath` (in the
// ANSI code page, as GetModuleFileNameA gives it): the path passed through OemToCharA, as
// Windows programs of its kind always did (a plain ASCII path is not changed by it), then the
// file name without its directory, cut at its first ".", every character after the first
// lower-cased by CharLowerA. In UTF-16.
[[nodiscard]] std::u16string applicationTitleOfPath(std::string_view ansiPath);

// The title of the running program, from its own executable's path.
[[nodiscard]] std::u16string applicationTitle();

} // namespace tumblin
