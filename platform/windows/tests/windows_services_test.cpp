// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services under Wine. The program runs from a scratch folder of its own
// (tests/wine/scratch_run.sh) with the stand-in shutdown.exe and the service probe beside it.
#include "platform/launch_show_state.hpp"
#include "platform/local_time.hpp"
#include "platform/system_shutdown.hpp"
#include "platform/time_separator.hpp"
#include "platform/windows/windows_application_title.hpp"
#include "platform/windows/windows_text.hpp"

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

// The same in UTF-16, for the tests of names that no code page holds.
std::u16string ownFolderUtf16() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::u16string full(reinterpret_cast<const char16_t*>(path), length);
    return full.substr(0, full.find_last_of(u'\\') + 1);
}

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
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
std::string runProbe(const std::u16string& program, std::optional<WORD> show) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return {};
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (show) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = *show;
    }
    std::u16string commandLine = u"\"" + program + u"\"";
    PROCESS_INFORMATION process{};
    // Under load Wine now and then loses a new process before it has run any of its code, and
    // reports ERROR_INTERNAL_ERROR; the probe is then started again. Any other failure counts.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started =
            CreateProcessW(wide(program), reinterpret_cast<wchar_t*>(commandLine.data()), nullptr,
                           nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    CloseHandle(writeEnd);
    std::string output;
    if (!started) {
        ADD_FAILURE() << "cannot start " << tumblin::utf16ToUtf8(program) << ": " << GetLastError();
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
    const std::u16string probe = ownFolderUtf16() + u"service_probe.exe";
    ASSERT_TRUE(fileExists(ownFolder() + "service_probe.exe"));
    for (const ShowStateCase& row : cases) {
        SCOPED_TRACE(row.show ? "wShowWindow " + std::to_string(*row.show) : "no show state");
        EXPECT_EQ(probeValue(runProbe(probe, row.show), "show"), row.expected);
    }
}

struct RenamedCase {
    std::u16string name;
    std::u16string title;
};

// Runs a copy of the service probe under each name in `folder` (made where missing) and
// checks the path it reads and the title it makes of it: the whole chain of the running
// program's own path.
void expectTitlesOfRenamedProbes(const std::u16string& folder, const RenamedCase* begin,
                                 const RenamedCase* end) {
    const std::u16string probe = ownFolderUtf16() + u"service_probe.exe";
    for (const RenamedCase* row = begin; row != end; ++row) {
        const std::u16string renamed = folder + row->name;
        SCOPED_TRACE(tumblin::utf16ToUtf8(renamed));
        ASSERT_TRUE(CopyFileW(wide(probe), wide(renamed), FALSE)) << GetLastError();
        const std::string output = runProbe(renamed, std::nullopt);
        EXPECT_EQ(probeValue(output, "path"), tumblin::utf16ToUtf8(renamed));
        EXPECT_EQ(probeValue(output, "title"), tumblin::utf16ToUtf8(row->title));
        DeleteFileW(wide(renamed));
    }
}

// Names of letters that the system's code page has and has not: each keeps its own, whatever
// the code page (the ANSI one is asserted by each caller). "ÄÖÜ" is in code page 1252 and not in
// 1251, "абвгд" the other way round, "Ł" in neither, the emoji in no code page.
const RenamedCase kRenamedCases[] = {
    {u"AbcDef.Old.EXE", u"Abcdef"},
    {u"X\u0430\u0431\u0432\u0433\u0434.exe", u"X\u0430\u0431\u0432\u0433\u0434"},
    {u"X\u0410\u0411\u0412\u0413\u0414.exe", u"X\u0430\u0431\u0432\u0433\u0434"},
    {u"\u00C4\u00D6\u00DC.exe", u"\u00C4\u00F6\u00FC"},
    {u"\u0141\u00D3D\u0179.Old.exe", u"\u0141\u00F3d\u017A"},
    {u"\U0001F600Smile.exe", u"\U0001F600smile"},
    {u"\U00010400\U00010400.exe", u"\U00010400\U00010428"},
};

TEST(WindowsServices, ApplicationTitleComesFromTheRunningProgramsName) {
    ASSERT_EQ(GetACP(), 1252u);
    expectTitlesOfRenamedProbes(ownFolderUtf16(), std::begin(kRenamedCases),
                                std::end(kRenamedCases));
}

// The path is read whole up to the longest that CreateProcess starts a program from (259
// units); a path cut short would lose the name's end, or leave a folder's name. Longer paths,
// which Wine starts from its own command line, are the desktop test's (win32/tests).
TEST(WindowsServices, ExecutablePathIsReadWhole) {
    const std::u16string own = ownFolderUtf16();
    const std::u16string stem = u"\u00C4\u00D6\u00DC";
    const std::u16string title = u"\u00C4\u00F6\u00FC";
    for (const std::size_t pathLength : {std::size_t{255}, std::size_t{256}, std::size_t{259}}) {
        SCOPED_TRACE("path of " + std::to_string(pathLength) + " units");
        // Folders of up to 20 units with the backslash; a last one of one would be empty.
        std::u16string folder =
            own + u"long" + tumblin::utf8ToUtf16(std::to_string(pathLength)) + u"\\";
        std::u16string name = stem;
        ASSERT_LT(folder.size() + name.size() + 4, pathLength)
            << "the build folder's path is too long";
        std::size_t left = pathLength - folder.size() - name.size() - 4;
        if (left % 20 == 1) {
            name += u'x';
            --left;
        }
        ASSERT_TRUE(CreateDirectoryW(wide(folder), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        while (left > 0) {
            const std::size_t segment = std::min<std::size_t>(left, 20);
            folder += std::u16string(segment - 1, u'd') + u"\\";
            left -= segment;
            ASSERT_TRUE(CreateDirectoryW(wide(folder), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS)
                << GetLastError();
        }
        ASSERT_EQ(folder.size() + name.size() + 4, pathLength);
        const RenamedCase row{name + u".exe", title + name.substr(stem.size())};
        expectTitlesOfRenamedProbes(folder, &row, &row + 1);
    }
}

struct TitleCase {
    std::u16string_view path;
    std::u16string_view expected;
};

// The title rule on paths as GetModuleFileNameW gives them.
TEST(WindowsServices, ApplicationTitleOfPath) {
    const TitleCase cases[] = {
        {u"C:\\Apps\\AbcDef.Old.EXE", u"Abcdef"},
        {u"D:\\X\\TIMER", u"Timer"},
        {u"C:\\Apps\\abc.exe", u"abc"},
        {u"C:\\Apps.d\\Two.Dots\\TUMBLIN.EXE", u"Tumblin"},
        {u"\\\\server\\share\\Tool.exe", u"Tool"},
        {u"\\\\?\\C:\\Very\\Long\\Path\\Tool.exe", u"Tool"},
        {u"C:\\\u041F\u0430\u043F\u043A\u0430\\X\u0410\u0411\u0412.exe", u"X\u0430\u0431\u0432"},
        {u"C:\\Apps\\\u00C4\u00C4.exe", u"\u00C4\u00E4"},
        {u"C:\\Apps\\\u03A3\u039F\u03A6\u0399\u0391.exe", u"\u03A3\u03BF\u03C6\u03B9\u03B1"},
        // The first character whole, of two units; a character of two units lower-cased.
        {u"C:\\Apps\\\U00010400\U00010401\U00010402", u"\U00010400\U00010429\U0001042A"},
        {u"C:\\Apps\\.hidden", u""},
        {u"C:\\Apps\\", u""},
        {u"", u""},
    };
    for (const TitleCase& row : cases) {
        SCOPED_TRACE(tumblin::utf16ToUtf8(row.path));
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

// On a system of another code page, the running program's title keeps the file's own letters
// all the same: the code page of a Russian system (1251, OEM 866) holds the Cyrillic letters
// and not "ÄÖÜ", a Western one the other way round. A Turkish system lower-cases "I" as "ı".
TEST(WindowsEnvironment, ApplicationTitleKeepsTheFilesOwnLetters) {
    const std::string codePage = expected("TUMBLIN_EXPECTED_CODE_PAGES");
    ASSERT_FALSE(codePage.empty()) << "run by ctest with LC_ALL set";
    ASSERT_EQ(std::to_string(GetACP()) + " " + std::to_string(GetOEMCP()), codePage);
    expectTitlesOfRenamedProbes(ownFolderUtf16(), std::begin(kRenamedCases),
                                std::end(kRenamedCases));
    // In UTF-16: getenv would give the value in the ANSI code page.
    wchar_t timerTitle[64] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"TUMBLIN_EXPECTED_TIMER", timerTitle, 64), 0u);
    const RenamedCase timer{u"TIMER.exe", reinterpret_cast<const char16_t*>(timerTitle)};
    expectTitlesOfRenamedProbes(ownFolderUtf16(), &timer, &timer + 1);
}

} // namespace
