// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// Conversions from the system's ANSI code page (the code page of the "A" calls) and between
// UTF-16 and UTF-8, by the system's own tables. A text that cannot be converted gives an empty one.
[[nodiscard]] std::u16string ansiToUtf16(std::string_view ansi);
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string utf8ToUtf16(std::string_view utf8);

} // namespace tumblin
