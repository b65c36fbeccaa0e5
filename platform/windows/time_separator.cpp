// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/time_separator.hpp"

#include "platform/windows/windows_text.hpp"

#include <windows.h>

namespace tumblin {

std::string timeSeparator() {
    // LOCALE_STIME may hold up to three characters; the clock shows the first. The user's
    // settings as they are now, in the ANSI code page.
    char value[8] = {};
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, value, sizeof value);
    // The length counts the terminating nul.
    if (length <= 1) {
        return ":";
    }
    const std::u16string wide =
        ansiToUtf16(std::string_view(value, static_cast<std::size_t>(length - 1)));
    if (wide.empty()) {
        return ":";
    }
    // A character outside the basic plane takes two units: both are kept.
    const std::size_t units = wide.size() > 1 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF ? 2 : 1;
    return utf16ToUtf8(std::u16string_view(wide).substr(0, units));
}

} // namespace tumblin
