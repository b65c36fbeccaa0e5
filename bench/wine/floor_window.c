// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of the Windows program's start and memory: the least a Win32 program does to show
// the same window, in plain C. One window of the main window's style, caption, place and client
// size (337 x 121 at 96 DPI), on the button-face colour, and a message loop; no controls, no
// fonts, no icon in the notification area, no C++ runtime. bench/wine_start.sh starts it under
// Wine beside tumblin.exe.
#include <windows.h>

// The caption as UTF-16 code units, so that the source's encoding does not matter: "Тумблин".
static const wchar_t kCaption[] = {0x0422, 0x0443, 0x043C, 0x0431, 0x043B, 0x0438, 0x043D, 0};
static const wchar_t kClassName[] = L"TumblinFloorWindow";

static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)previous;
    (void)commandLine;
    WNDCLASSEXW registration = {0};
    registration.cbSize = sizeof(registration);
    registration.lpfnWndProc = procedure;
    registration.hInstance = instance;
    registration.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512));
    registration.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    registration.lpszClassName = kClassName;
    if (RegisterClassExW(&registration) == 0) {
        return 1;
    }
    RECT outer = {0, 0, 337, 121};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const HWND window = CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, 192, 107,
                                        outer.right - outer.left, outer.bottom - outer.top, NULL,
                                        NULL, instance, NULL);
    if (window == NULL) {
        return 1;
    }
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
