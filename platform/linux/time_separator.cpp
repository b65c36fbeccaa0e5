// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/time_separator.hpp"

#include "platform/linux/time_format_separator.hpp"

#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>

namespace tumblin {

namespace {

// `text` converted from the character set `codeset` to UTF-8; nullopt where it cannot be.
std::optional<std::string> toUtf8(std::string_view text, const char* codeset) {
    iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in(text);
    std::string out(4 * in.size() + 4, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::string timeSeparator() {
    // A locale object of our own: the process-wide locale may not have been set from the
    // environment, and changing it would touch every other thread.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return ":";
    }
    // The time formats come in the locale's own character set (EUC-KR, ISO-8859-1, ...), which
    // need not be the one of LC_CTYPE; the rest of the program speaks UTF-8.
    const char* codeset = nl_langinfo_l(_NL_TIME_CODESET, locale);
    const std::optional<std::string> format = toUtf8(nl_langinfo_l(T_FMT, locale), codeset);
    const std::optional<std::string> twelveHourFormat =
        toUtf8(nl_langinfo_l(T_FMT_AMPM, locale), codeset);
    freelocale(locale);
    if (!format || !twelveHourFormat) {
        return ":";
    }
    return timeSeparatorOfFormat(*format, *twelveHourFormat);
}

} // namespace tumblin
