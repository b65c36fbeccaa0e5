// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windows_text.hpp"

#include <climits>
#include <windows.h>

namespace tumblin {

namespace {

// Converts text by asking the system twice with the same arguments: first without a buffer, to
// learn the length, then to fill a string of exactly that size. The public functions only pick the
// code page and direction.
std::u16string toUtf16(UINT codePage, std::string_view text) {
    // The system call takes its size as an int and treats 0 as an error, so both cases end here,
    // before the cast.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // With no flags set, malformed UTF-8 becomes U+FFFD instead of failing the call.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::u16string result(static_cast<std::size_t>(length), u'\0');
    // char16_t and wchar_t are both UTF-16 units on Windows.
    MultiByteToWideChar(codePage, 0, text.data(), size, reinterpret_cast<wchar_t*>(result.data()),
                        length);
    return result;
}

std::string fromUtf16(UINT codePage, std::u16string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const auto* const wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminating nul out of the count: u"€" is one unit and gives 3 in
    // UTF-8. CP_UTF8 requires the last two arguments to be null.
    const int length = WideCharToMultiByte(codePage, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide, size, result.data(), length, nullptr, nullptr);
    return result;
}

} // namespace

std::u16string ansiToUtf16(std::string_view ansi) {
    return toUtf16(CP_ACP, ansi);
}

std::string utf16ToUtf8(std::u16string_view text) {
    return fromUtf16(CP_UTF8, text);
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    return toUtf16(CP_UTF8, utf8);
}

} // namespace tumblin
