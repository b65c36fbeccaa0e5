// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tumblin {

// The separator a strftime-style time format (UTF-8) puts between hours and minutes: the text
// between its hour's conversion (%H, %I, %k, %l, also with flags or the E/O modifier) and the
// minute's (%M), with %T, %R and %r expanded; %r stands for `twelveHourFormat`, or for
// "%I:%M:%S %p" where that is empty. Only one punctuation character counts as a separator:
// anything else (a word such as "时", a space, several characters, no such pair of conversions)
// gives ":".
[[nodiscard]] std::string timeSeparatorOfFormat(std::string_view format,
                                                std::string_view twelveHourFormat = {});

} // namespace tumblin
