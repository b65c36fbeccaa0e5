// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for Windows's shutdown.exe that switches nothing off. Placed beside a test program,
// it is what WinExec("shutdown.exe ...") finds first. Each start adds what it was started with
// to shutdown.record beside itself: one line per argument, then the start-up flags and the show
// state its starter gave it; so a record of two starts shows both. It then stays running until
// shutdown.release appears beside it (or a minute has passed), so that a test can tell whether
// its starter waited for it; last it writes shutdown.ended.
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

std::string readFile(const std::string& path) {
    std::string text;
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char buffer[512];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, read);
    }
    std::fclose(file);
    return text;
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

// Adds this start's lines to the record; starts side by side take turns, so none is lost.
bool addToRecord(const std::string& path, const std::string& lines) {
    HANDLE const turn = CreateMutexA(nullptr, FALSE, "tumblin-stand-in-shutdown-record");
    if (turn == nullptr || WaitForSingleObject(turn, 10'000) == WAIT_TIMEOUT) {
        return false;
    }
    const bool written = writeFile(path, readFile(path) + lines);
    ReleaseMutex(turn);
    CloseHandle(turn);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = ownFolder();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string lines;
    for (int i = 1; i < argc; ++i) {
        lines += "argument " + std::string(argv[i]) + "\n";
    }
    lines += "start-up-flags " + std::to_string(startup.dwFlags) + "\n";
    lines += "show-window " + std::to_string(startup.wShowWindow) + "\n";
    if (!addToRecord(folder + "shutdown.record", lines)) {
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
