// The Windows services under Wine. The program runs from a scratch folder of its own
// (tests/wine/scratch_run.sh) with the stand-in shutdown.exe and the service probe beside it.
#include "launch_show_state.hpp"
#include "local_time.hpp"
#include "system_shutdown.hpp"
#include "time_separator.hpp"
#include "windows_application_title.hpp"
#include "windows_text.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <windows.h>

namespace {

using tumblin::LaunchShowState;

std::string ownFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string full(path, length);
    return full.substr(0, full.find_last_of('\\') + 1);
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits for a file that another process writes, for as long as a loaded machine could need.
std::optional<std::string> awaitFile(const std::string& path) {
    for (int waited = 0; waited < 30'000; waited += 10) {
        if (std::optional<std::string> text = readFile(path)) {
            return text;
        }
        Sleep(10);
    }
    return std::nullopt;
}

// Where Windows's search for a program started by name, as WinExec searches, finds it; empty
// where it finds nothing.
std::string programFoundFor(const char* name) {
    char found[MAX_PATH];
    const DWORD length = SearchPathA(nullptr, name, nullptr, sizeof found, found, nullptr);
    return length > 0 && length < sizeof found ? std::string(found, length) : std::string();
}

// Runs `program` with the show state `show` in its start-up information (none where nullopt)
// and returns what it wrote to its standard output.
std::string runProbe(const std::string& program, std::optional<WORD> show) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return {};
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (show) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = *show;
    }
    std::string commandLine = "\"" + program + "\"";
    PROCESS_INFORMATION process{};
    // Under load Wine now and then loses a new process before it has run any of its code, and
    // reports ERROR_INTERNAL_ERROR; the probe is then started again. Any other failure counts.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &process) != 0;
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    CloseHandle(writeEnd);
    std::string output;
    if (!started) {
        ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
    } else {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            output.append(buffer, got);
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return output;
}

// The value of "KEY value" in a probe's output.
std::string probeValue(const std::string& output, const std::string& key) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind(key + " ", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "(no " + key + ")";
}

struct ShowStateCase {
    std::optional<WORD> show;
    const char* expected;
};

// What the launcher passes, as Windows's shortcuts and ShellExecute pass it, against what the
// program makes of it: only "run maximised" and "run minimised" (SW_SHOWMINNOACTIVE) change the
// start; the other minimising values open the window normally.
TEST(WindowsServices, LaunchShowStateIsTheLaunchersShowState) {
    const ShowStateCase cases[] = {
        {std::nullopt, "normal"},
        {WORD{SW_HIDE}, "normal"},
        {WORD{SW_SHOWNORMAL}, "normal"},
        {WORD{SW_SHOWMINIMIZED}, "normal"},
        {WORD{SW_SHOWMAXIMIZED}, "maximised"},
        {WORD{SW_MINIMIZE}, "normal"},
        {WORD{SW_SHOWMINNOACTIVE}, "minimised"},
        {WORD{SW_SHOWDEFAULT}, "normal"},
    };
    const std::string probe = ownFolder() + "service_probe.exe";
    ASSERT_TRUE(fileExists(probe)) << probe;
    for (const ShowStateCase& row : cases) {
        SCOPED_TRACE(row.show ? "wShowWindow " + std::to_string(*row.show) : "no show state");
        EXPECT_EQ(probeValue(runProbe(probe, row.show), "show"), row.expected);
    }
}

// The title of a program started under a name of the user's choosing: the whole chain of the
// running program's own path.
TEST(WindowsServices, ApplicationTitleComesFromTheRunningProgramsName) {
    const std::string folder = ownFolder();
    const std::string renamed = folder + "AbcDef.Old.EXE";
    ASSERT_TRUE(CopyFileA((folder + "service_probe.exe").c_str(), renamed.c_str(), FALSE));
    EXPECT_EQ(probeValue(runProbe(renamed, std::nullopt), "title"), "Abcdef");
    DeleteFileA(renamed.c_str());
}

// A path longer than 255 characters is read up to its 255th, as Windows programs of its kind
// read it (the longest path a program starts from, 259 characters, loses at most its ".exe").
TEST(WindowsServices, ExecutablePathIsCutAfter255Characters) {
    constexpr std::size_t kPathLength = 258;
    std::string folder = ownFolder();
    std::string stem = "Abcdefghij";
    ASSERT_LT(folder.size() + stem.size() + 4, kPathLength)
        << "the build folder's path is too long";
    // Folders of up to 20 characters with the backslash; a last one of one would be empty.
    std::size_t left = kPathLength - folder.size() - stem.size() - 4;
    if (left % 20 == 1) {
        stem += 'k';
        --left;
    }
    while (left > 0) {
        const std::size_t segment = std::min<std::size_t>(left, 20);
        folder += std::string(segment - 1, 'd') + "\\";
        left -= segment;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    const std::string program = folder + stem + ".exe";
    ASSERT_EQ(program.size(), kPathLength);
    ASSERT_TRUE(CopyFileA((ownFolder() + "service_probe.exe").c_str(), program.c_str(), FALSE));
    const std::string output = runProbe(program, std::nullopt);
    EXPECT_EQ(probeValue(output, "path"), program.substr(0, 255));
    EXPECT_EQ(probeValue(output, "title"), stem);
    DeleteFileA(program.c_str());
}

struct TitleCase {
    const char* path; // in the ANSI code page's bytes
    std::u16string expected;
};

// The title rule on paths as GetModuleFileNameA gives them. With the OEM code page 437 and the
// ANSI code page 1252 of an English system (Wine's own for the C locale).
TEST(WindowsServices, ApplicationTitleOfPath) {
    ASSERT_EQ(GetOEMCP(), 437u);
    ASSERT_EQ(GetACP(), 1252u);
    const TitleCase cases[] = {
        {"C:\\Apps\\AbcDef.Old.EXE", u"Abcdef"},
        {"D:\\X\\TIMER", u"Timer"},
        {"C:\\Apps\\abc.exe", u"abc"},
        {"C:\\Apps.d\\Two.Dots\\TUMBLIN.EXE", u"Tumblin"},
        {"\\\\server\\share\\Tool.exe", u"Tool"},
        // Byte 0x8E is "Ä" in code page 437, and becomes the ANSI "Ä" (0xC4), lower-cased
        // after the first character as "ä".
        {"C:\\Apps\\\x8E\x8E.exe", u"\u00C4\u00E4"},
        {"C:\\Apps\\.hidden", u""},
    };
    for (const TitleCase& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(tumblin::applicationTitleOfPath(row.path), row.expected);
    }
}

class PowerOffRequest : public ::testing::Test {
protected:
    void TearDown() override {
        // The stand-in may still wait: it ends now, whatever the test found.
        std::ofstream(folder_ + "shutdown.release") << "release\n";
        if (fileExists(folder_ + "shutdown.record")) {
            awaitFile(folder_ + "shutdown.ended");
        }
        DeleteFileA((folder_ + "shutdown.record").c_str());
        DeleteFileA((folder_ + "shutdown.ended").c_str());
        DeleteFileA((folder_ + "shutdown.release").c_str());
    }

    const std::string folder_ = ownFolder();
};

// The request starts "shutdown.exe -s" with its window hidden and returns while the command
// still runs.
TEST_F(PowerOffRequest, StartsShutdownDashSHiddenAndDoesNotWaitForIt) {
    // The stand-in, and nothing else, is what the request will find.
    ASSERT_EQ(programFoundFor("shutdown.exe"), folder_ + "shutdown.exe");
    tumblin::makeSystemShutdownRequest()->requestPowerOff();
    const std::optional<std::string> record = awaitFile(folder_ + "shutdown.record");
    ASSERT_TRUE(record) << "the stand-in shutdown.exe never started";
    EXPECT_EQ(*record, "argument -s\nstart-up-flags 1\nshow-window 0\n");
    // The stand-in is still waiting for its release: the request did not wait for it to end.
    EXPECT_FALSE(fileExists(folder_ + "shutdown.ended"));
}

// Where no shutdown command is found, the request returns as usual and nothing happens.
TEST_F(PowerOffRequest, WithoutAShutdownCommandNothingHappens) {
    const std::string standIn = folder_ + "shutdown.exe";
    const std::string aside = folder_ + "shutdown.aside";
    ASSERT_TRUE(MoveFileA(standIn.c_str(), aside.c_str()));
    // Neither here nor in the prefix's system folder (tests/wine/wine_prefix.sh).
    const std::string found = programFoundFor("shutdown.exe");
    if (found.empty()) {
        tumblin::makeSystemShutdownRequest()->requestPowerOff();
    }
    MoveFileA(aside.c_str(), standIn.c_str());
    ASSERT_EQ(found, "");
    EXPECT_FALSE(fileExists(folder_ + "shutdown.record"));
}

// The environment tests: run by ctest once per setting, with the setting in the environment
// and what it should give in TUMBLIN_EXPECTED_*.
std::string expected(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::int64_t msOfDay(const SYSTEMTIME& time) {
    return tumblin::TimeOfDay{time.wHour, time.wMinute, time.wSecond, time.wMilliseconds}
        .msSinceMidnight();
}

// The local time of day is the UTC time shifted by the zone of the environment's TZ, which
// Wine takes from the system it runs on.
TEST(WindowsEnvironment, LocalTimeIsTheZonesTime) {
    const std::string offsetText = expected("TUMBLIN_EXPECTED_UTC_OFFSET_MINUTES");
    ASSERT_FALSE(offsetText.empty()) << "run by ctest with TZ set";
    const std::int64_t offsetMs = std::stoll(offsetText) * 60'000;
    // The zone took effect: Windows gives it as the bias, minutes west of UTC.
    TIME_ZONE_INFORMATION zone{};
    const DWORD which = GetTimeZoneInformation(&zone);
    ASSERT_NE(which, TIME_ZONE_ID_INVALID);
    const LONG bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    ASSERT_EQ(-std::int64_t{bias} * 60'000, offsetMs);
    SYSTEMTIME before{};
    SYSTEMTIME after{};
    GetSystemTime(&before);
    const tumblin::TimeOfDay local = tumblin::localTimeOfDay();
    GetSystemTime(&after);
    // Between the two UTC readings, shifted: measured from the first one, across midnight too.
    const std::int64_t day = tumblin::TimeOfDay::kMsPerDay;
    const std::int64_t start = msOfDay(before) + offsetMs;
    const std::int64_t since = ((local.msSinceMidnight() - start) % day + day) % day;
    const std::int64_t span = ((msOfDay(after) - msOfDay(before)) % day + day) % day;
    EXPECT_LE(since, span) << "local " << local.hour << ":" << local.minute << ":" << local.second;
}

// The separator of the locale that LC_ALL names, which Wine takes as the user's.
TEST(WindowsEnvironment, TimeSeparatorIsTheLocales) {
    const std::string locale = expected("TUMBLIN_EXPECTED_LOCALE");
    ASSERT_FALSE(locale.empty()) << "run by ctest with LC_ALL set";
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    ASSERT_EQ(tumblin::utf16ToUtf8(reinterpret_cast<const char16_t*>(name)), locale);
    EXPECT_EQ(tumblin::timeSeparator(), expected("TUMBLIN_EXPECTED_TIME_SEPARATOR"));
}

// The OEM conversion by the code pages of a Russian system: 866 and 1251. Byte 0x8E is "О" in
// code page 866, 0xCE in 1251; the conversion takes a path's ANSI bytes for OEM ones, as the
// Windows programs of its kind did.
TEST(WindowsEnvironment, ApplicationTitleByRussianCodePages) {
    ASSERT_EQ(GetOEMCP(), 866u) << "run by ctest with LC_ALL=ru_RU.UTF-8";
    ASSERT_EQ(GetACP(), 1251u);
    const TitleCase cases[] = {
        {"C:\\Apps\\\x8E\x8E.exe", u"\u041E\u043E"},
        {"C:\\Apps\\AbcDef.Old.EXE", u"Abcdef"},
    };
    for (const TitleCase& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(tumblin::applicationTitleOfPath(row.path), row.expected);
    }
}

} // namespace
