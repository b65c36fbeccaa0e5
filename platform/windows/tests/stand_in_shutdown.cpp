// A stand-in for Windows's shutdown.exe that switches nothing off. Placed beside a test program,
// it is what WinExec("shutdown.exe ...") finds first. It writes what it was started with to
// shutdown.record beside itself (one line per argument, then the show state it was given), and
// then stays running until shutdown.release appears beside it (or a minute has passed), so that
// a test can tell whether its starter waited for it; last it writes shutdown.ended.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

std::string ownFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path, length);
    return full.substr(0, full.find_last_of('\\') + 1);
}

// Whole or not at all: written aside, then moved into place.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string aside = path + ".part";
    std::FILE* const file = std::fopen(aside.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written &&
           MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = ownFolder();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string record;
    for (int i = 1; i < argc; ++i) {
        record += "argument " + std::string(argv[i]) + "\n";
    }
    record += "uses-show-window " +
              std::to_string((startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? 1 : 0) + "\n";
    record += "show-window " + std::to_string(startup.wShowWindow) + "\n";
    if (!writeFile(folder + "shutdown.record", record)) {
        return 1;
    }
    const std::string release = folder + "shutdown.release";
    for (int waited = 0;
         waited < 60'000 && GetFileAttributesA(release.c_str()) == INVALID_FILE_ATTRIBUTES;
         waited += 10) {
        Sleep(10);
    }
    return writeFile(folder + "shutdown.ended", "ended\n") ? 0 : 1;
}
