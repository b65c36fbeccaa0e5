#include "executable_path.hpp"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace tumblin {

namespace {

// As Windows programs of its kind read it: into a buffer of 256 characters, so that a longer
// path is cut after its first 255.
constexpr DWORD kLongestPath = 255;

} // namespace

std::string executablePath() {
    // In the ANSI code page, as the program's other texts of the system are.
    char buffer[kLongestPath + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A cut path fills the buffer: with a terminating nul on current Windows, without one on
    // the oldest.
    return std::string(buffer, strnlen(buffer, std::min(length, kLongestPath)));
}

} // namespace tumblin
