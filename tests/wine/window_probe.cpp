// Tells a desktop test what a Windows desktop shows, from inside it: run in the test's Wine
// prefix and virtual desktop, it prints one line for the screen, one for the taskbar, and one per
// top-level window, in the order of the windows from the top down.
//   screen WIDTH HEIGHT
//   taskbar 0|1                     (a Shell_TrayWnd: the taskbar with its notification area)
//   window HANDLE pid=N class=NAME visible=0|1 iconic=0|1 zoomed=0|1 owner=HANDLE
//          style=0x... exstyle=0x... rect=X,Y,WIDTH,HEIGHT client=WIDTH,HEIGHT title=TEXT
// (one line each; TEXT in UTF-8, to the end of the line).
#include "windows_text.hpp"

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

std::string textOf(HWND window) {
    wchar_t buffer[512] = {};
    const int length = GetWindowTextW(window, buffer, 512);
    return tumblin::utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(buffer),
                            static_cast<std::size_t>(length > 0 ? length : 0)));
}

std::string classOf(HWND window) {
    char buffer[256] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

BOOL CALLBACK printWindow(HWND window, LPARAM /*unused*/) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    std::printf("window %p pid=%lu class=%s visible=%d iconic=%d zoomed=%d owner=%p style=0x%08lx "
                "exstyle=0x%08lx rect=%ld,%ld,%ld,%ld client=%ld,%ld title=%s\n",
                static_cast<void*>(window), process, classOf(window).c_str(),
                IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0,
                static_cast<void*>(GetWindow(window, GW_OWNER)),
                static_cast<unsigned long>(GetWindowLongPtrA(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongPtrA(window, GWL_EXSTYLE)), outer.left,
                outer.top, outer.right - outer.left, outer.bottom - outer.top,
                client.right - client.left, client.bottom - client.top, textOf(window).c_str());
    return TRUE;
}

} // namespace

int main() {
    std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::printf("taskbar %d\n", FindWindowA("Shell_TrayWnd", nullptr) != nullptr ? 1 : 0);
    EnumWindows(printWindow, 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
