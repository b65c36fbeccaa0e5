#pragma once

#include <QString>
#include <string_view>

namespace tumblin {

// The application's title, derived from the executable's full path: the file name without its
// directory, cut at its first ".", every character after the first lower-cased by the user's
// locale. Bytes that are not valid in the locale's encoding become replacement characters.
[[nodiscard]] QString applicationTitleFromPath(std::string_view executablePath);

} // namespace tumblin
