// SPDX-License-Identifier: GPL-3.0-or-later
// window_probe.exe: tells a desktop test what the windows of a Wine desktop look like, one line
// per window, for the test to compare with what the program should show. Run in the test's Wine
// prefix and virtual desktop (tests/wine/wine_desktop.sh).
//   window_probe screen        the screen's width and height
//   window_probe windows       every top-level window: handle, class, visible, minimised, outer
//                              rectangle, client size, client origin, owner handle, "title"
//   window_probe children H    the child windows of H: class, visible, rectangle, "text"
//   window_probe focus         the focused window of the foreground thread: class, "text", the
//                              selection's start and end when it is a text field
//   window_probe taskbar       the buttons of the taskbar: "text" and whether each is visible
//   window_probe send H M W L  sends message M (decimal) with wParam W and lParam L to window H,
//                              as the system does, and prints the result
//   window_probe launch N PROGRAM  starts PROGRAM (in the current folder) with show state N in
//                              its start-up information, as a shortcut set to run minimised (7)
//                              or maximised (3) does, and returns at once
//   window_probe memory NAME   the working set of the process whose executable is NAME, now
//                              and at its peak, in KiB
//   window_probe hittest X Y   what the window at screen point (X, Y) says lies there: the
//                              WM_NCHITTEST code (8 the minimise button) and the window's class
//   window_probe chars H C...  posts WM_CHAR to window H for each character C (its code in
//                              hexadecimal; two messages for one beyond U+FFFF, as Windows
//                              sends them), as typing or an input method does
// Texts are written in UTF-8.

#include <windows.h>
// After windows.h, which they need.
#include <cstdio>
#include <cstdlib>
#include <psapi.h>
#include <string>
#include <tlhelp32.h>

namespace {

std::string utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
    return result;
}

std::string classOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return utf8(name);
}

std::string textOf(HWND window) {
    wchar_t text[1024] = {};
    // Works across processes for any window: WM_GETTEXT is marshalled by the system.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                        nullptr);
    return utf8(text);
}

unsigned long long handleNumber(HWND window) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window));
}

BOOL CALLBACK printTopLevel(HWND window, LPARAM /*unused*/) {
    RECT outer{};
    RECT client{};
    POINT origin{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    std::printf("%llu %s visible=%d iconic=%d %ld %ld %ld %ld client=%ldx%ld origin=%ld,%ld "
                "owner=%llu \"%s\"\n",
                handleNumber(window), classOf(window).c_str(), IsWindowVisible(window),
                IsIconic(window), outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, client.right, client.bottom, origin.x, origin.y,
                handleNumber(GetWindow(window, GW_OWNER)), textOf(window).c_str());
    return TRUE;
}

BOOL CALLBACK printChild(HWND window, LPARAM /*unused*/) {
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("%llu %s visible=%d %ld %ld %ld %ld \"%s\"\n", handleNumber(window),
                classOf(window).c_str(), IsWindowVisible(window), outer.left, outer.top,
                outer.right - outer.left, outer.bottom - outer.top, textOf(window).c_str());
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "screen") {
        std::printf("%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (command == "windows") {
        EnumWindows(&printTopLevel, 0);
        return 0;
    }
    if (command == "children" && argc > 2) {
        const auto window = reinterpret_cast<HWND>(
            static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        EnumChildWindows(window, &printChild, 0);
        return 0;
    }
    if (command == "focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        const DWORD thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        if (GetGUIThreadInfo(thread, &info) == FALSE || info.hwndFocus == nullptr) {
            std::printf("none\n");
            return 0;
        }
        DWORD start = 0;
        DWORD end = 0;
        if (classOf(info.hwndFocus) == "Edit") {
            const auto selection =
                static_cast<DWORD>(SendMessageW(info.hwndFocus, EM_GETSEL, 0, 0));
            start = LOWORD(selection);
            end = HIWORD(selection);
        }
        std::printf("%s \"%s\" %lu %lu\n", classOf(info.hwndFocus).c_str(),
                    textOf(info.hwndFocus).c_str(), start, end);
        return 0;
    }
    if (command == "taskbar") {
        const HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (taskbar == nullptr) {
            std::printf("no taskbar\n");
            return 1;
        }
        EnumChildWindows(taskbar, &printChild, 0);
        return 0;
    }
    if (command == "send" && argc > 5) {
        const auto window = reinterpret_cast<HWND>(
            static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        DWORD_PTR result = 0;
        const LRESULT sent = SendMessageTimeoutW(
            window, static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)),
            static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 10)),
            static_cast<LPARAM>(std::strtoll(argv[5], nullptr, 10)), SMTO_BLOCK, 15000, &result);
        if (sent == 0) {
            std::printf("no answer\n");
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(result));
        return 0;
    }
    if (command == "launch" && argc > 3) {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(std::atoi(argv[2]));
        PROCESS_INFORMATION process{};
        std::string commandLine = argv[3];
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process) == FALSE) {
            std::printf("not started: %lu\n", GetLastError());
            return 1;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
    }
    if (command == "memory" && argc > 2) {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32First(snapshot, &entry); more != FALSE;
             more = Process32Next(snapshot, &entry)) {
            if (lstrcmpiA(entry.szExeFile, argv[2]) != 0) {
                continue;
            }
            const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                               entry.th32ProcessID);
            PROCESS_MEMORY_COUNTERS counters{};
            counters.cb = sizeof(counters);
            if (process != nullptr && GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
                std::printf("%zu %zu\n", counters.WorkingSetSize / 1024,
                            counters.PeakWorkingSetSize / 1024);
                CloseHandle(process);
                CloseHandle(snapshot);
                return 0;
            }
        }
        CloseHandle(snapshot);
        std::printf("no process %s\n", argv[2]);
        return 1;
    }
    if (command == "hittest" && argc > 3) {
        const POINT point{std::atoi(argv[2]), std::atoi(argv[3])};
        const HWND window = WindowFromPoint(point);
        DWORD_PTR hit = 0;
        SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_BLOCK, 2000,
                            &hit);
        std::printf("%llu %s\n", static_cast<unsigned long long>(hit), classOf(window).c_str());
        return 0;
    }
    if (command == "chars" && argc > 3) {
        const auto window = reinterpret_cast<HWND>(
            static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
        for (int i = 3; i < argc; ++i) {
            const unsigned long code = std::strtoul(argv[i], nullptr, 16);
            if (code > 0xFFFF) {
                const unsigned long offset = code - 0x10000;
                PostMessageW(window, WM_CHAR, 0xD800 + (offset >> 10), 1);
                PostMessageW(window, WM_CHAR, 0xDC00 + (offset & 0x3FF), 1);
            } else {
                PostMessageW(window, WM_CHAR, code, 1);
            }
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: window_probe screen | windows | children H | focus | taskbar | send H M W "
                 "L | launch N PROGRAM | memory NAME | hittest X Y | chars H C...\n");
    return 2;
}
