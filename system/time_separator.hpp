#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The time separator of the user's regional settings (on Linux: of the LC_TIME locale's time
// format), read afresh at every call; ":" where none is known.
[[nodiscard]] std::string timeSeparator();

// The separator a strftime-style time format puts between hours and minutes: the literal text
// after its first conversion, up to the next one. ":" where the format has none.
[[nodiscard]] std::string timeSeparatorOfFormat(std::string_view format);

} // namespace tumblin
