#include "executable_path.hpp"

#include <windows.h>

namespace tumblin {

std::string executablePath() {
    // In the ANSI code page, as the program's other texts of the system are; a path that does
    // not fit MAX_PATH is cut by the system at the buffer's end.
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, length);
}

} // namespace tumblin
