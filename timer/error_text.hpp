// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The text an error box shows for an error's message (UTF-8): a message whose last character's
// code lies above that of "." gains a period, so one ending in a letter, digit, ":" or "?" does,
// and one ending in ".", a blank, ")" or "!" is shown as it is. A control character of the
// message (U+0000 to U+001F, U+007F: only a field's text can hold one) is shown as its picture
// from Unicode's Control Pictures (U+2400 SYMBOL FOR NULL, U+2409 SYMBOL FOR HORIZONTAL
// TABULATION, ..., U+2421 SYMBOL FOR DELETE): drawn as it is, it would show as nothing, a blank,
// a line break or a stray glyph that reads as another character.
[[nodiscard]] std::string completedErrorText(std::string_view message);

} // namespace tumblin
