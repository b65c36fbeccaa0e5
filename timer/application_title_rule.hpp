// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tumblin {

// The application title is at most this many UTF-16 units long.
inline constexpr std::size_t kMaxApplicationTitleLength = 255;

// The part of an executable's full path that names the application: the file name without its
// directory ("/" separates them), cut at its first ".". In the path's own units: bytes of any
// ASCII-compatible encoding (UTF-8 among them), or UTF-16.
[[nodiscard]] std::string_view applicationFileStem(std::string_view executablePath);
[[nodiscard]] std::u16string_view applicationFileStem(std::u16string_view executablePath);

// Lower-cases a text by the rules of the user's locale: a platform call.
using LowerCase = std::function<std::u16string(std::u16string_view)>;

// The application title made of the file stem `name` (decoded to UTF-16 by the platform): every
// character after the first lower-cased by `lowerCase`, then cut to kMaxApplicationTitleLength
// units, never between the two units of one character. Lower-casing may lengthen a text, which
// is why the cut comes last.
[[nodiscard]] std::u16string applicationTitleOf(std::u16string name, const LowerCase& lowerCase);

} // namespace tumblin
