// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windows_application_title.hpp"

#include "platform/windows/windows_executable_path.hpp"
#include "timer/application_title_rule.hpp"

#include <algorithm>
#include <climits>
#include <windows.h>

namespace tumblin {

namespace {

// The user's locale's lower case of the whole text, characters of two UTF-16 units included.
// Linguistic casing: the locale's rules rather than the file system's fixed table.
std::u16string lowerCaseByUserLocale(std::u16string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return std::u16string(text);
    }
    const auto* const source = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    constexpr DWORD kFlags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
    const int length = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, source, size, nullptr, 0,
                                     nullptr, nullptr, 0);
    if (length <= 0) {
        return std::u16string(text);
    }
    std::u16string lowered(static_cast<std::size_t>(length), u'\0');
    const int written =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, source, size,
                      reinterpret_cast<wchar_t*>(lowered.data()), length, nullptr, nullptr, 0);
    if (written <= 0) {
        return std::u16string(text);
    }
    lowered.resize(static_cast<std::size_t>(written));
    return lowered;
}

} // namespace

std::u16string applicationTitleOfPath(std::u16string_view path) {
    // The title rule separates the directory at "/"; no Windows file name holds one.
    std::u16string separated(path);
    std::replace(separated.begin(), separated.end(), u'\\', u'/');
    return applicationTitleOf(std::u16string(applicationFileStem(std::u16string_view(separated))),
                              lowerCaseByUserLocale);
}

std::u16string applicationTitle() {
    return applicationTitleOfPath(executablePathUtf16());
}

} // namespace tumblin
