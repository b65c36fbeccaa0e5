// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/child_control.hpp"

namespace tumblin::win32 {

HWND createChildControl(HINSTANCE instance, HWND parent, const wchar_t* className,
                        WNDPROC procedure, DWORD extraStyle, RECT place, void* self) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = className;
    // A second control of the class finds it registered: that call fails and changes nothing.
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | extraStyle,
                           place.left, place.top, place.right - place.left,
                           place.bottom - place.top, parent, nullptr, instance, self);
}

} // namespace tumblin::win32
