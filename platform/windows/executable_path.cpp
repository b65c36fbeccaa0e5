// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/executable_path.hpp"

#include "platform/windows/windows_executable_path.hpp"
#include "platform/windows/windows_text.hpp"

#include <windows.h>

namespace tumblin {

std::u16string executablePathUtf16() {
    // Grown until the whole path fits: Windows fills a buffer that is too small and returns its
    // size, with or without a terminating nul (older systems leave it out). The longest path
    // Windows can give has 32767 units.
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length =
            GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size > 32767) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

std::string executablePath() {
    return utf16ToUtf8(executablePathUtf16());
}

} // namespace tumblin
