// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The text an error box shows for an error's message (UTF-8): a message whose last character's
// code lies above that of "." gains a period, so one ending in a letter, digit, ":" or "?" does,
// and one ending in ".", a blank, ")" or "!" is shown as it is. The period is decided on the
// message as it came; then every zero byte (a NUL typed into a field) becomes U+2400 SYMBOL
// FOR NULL, so that it can be taken for no other character.
[[nodiscard]] std::string completedErrorText(std::string_view message);

} // namespace tumblin
