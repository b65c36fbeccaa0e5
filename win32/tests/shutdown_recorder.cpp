// A stand-in for Windows's shutdown.exe, for the desktop tests: it powers nothing off. It
// appends one line to shutdown.log beside itself: "show=N flags=F args=ARGUMENTS", N being the
// show state its starter asked for and F the start-up flags (1 = STARTF_USESHOWWINDOW).

#include <cstdio>
#include <string>
#include <windows.h>

int main() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string log = path;
    log.resize(log.find_last_of('\\') + 1);
    log += "shutdown.log";

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoA(&startup);
    // The arguments: the command line after the program's name.
    std::string arguments = GetCommandLineA();
    const bool quoted = !arguments.empty() && arguments[0] == '"';
    const std::size_t nameEnd = quoted ? arguments.find('"', 1) + 1 : arguments.find(' ');
    arguments = nameEnd == std::string::npos || nameEnd >= arguments.size()
                    ? std::string()
                    : arguments.substr(arguments.find_first_not_of(' ', nameEnd));
    // Binary: lines end in a plain line feed, as the tests on the Linux side read them.
    FILE* file = std::fopen(log.c_str(), "ab");
    if (file == nullptr) {
        return 1;
    }
    std::fprintf(file, "show=%u flags=%lu args=%s\n", startup.wShowWindow, startup.dwFlags,
                 arguments.c_str());
    std::fclose(file);
    return 0;
}
