// SPDX-License-Identifier: GPL-3.0-or-later
// A small window for the desktop harness's own test: titled "harness probe", its client area
// 300 x 200 at (100, 50). A left click retitles it "harness probe clicked"; started with
// "--shutdown" it makes the program's power-off request once its window shows.
#include "platform/system_shutdown.hpp"

#include <cstring>
#include <windows.h>

namespace {

LRESULT CALLBACK probeWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        SetWindowTextA(window, "harness probe clicked");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int show) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = probeWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "TumblinHarnessProbe";
    if (RegisterClassA(&windowClass) == 0) {
        return 1;
    }
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    RECT outer{0, 0, 300, 200};
    AdjustWindowRect(&outer, kStyle, FALSE);
    HWND const window = CreateWindowA(
        "TumblinHarnessProbe", "harness probe", kStyle, 100 + outer.left, 50 + outer.top,
        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    if (std::strstr(commandLine, "--shutdown") != nullptr) {
        tumblin::makeSystemShutdownRequest()->requestPowerOff();
    }
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
