// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/application_window.hpp"

#include "platform/windows/windows_text.hpp"
#include "timer/error_text.hpp"

namespace tumblin::win32 {

namespace {
constexpr wchar_t kClassName[] = L"TumblinApplication";
} // namespace

ApplicationWindow::ApplicationWindow(HINSTANCE instance, std::u16string title, HICON mainIcon)
    : title_(std::move(title)), mainIcon_(mainIcon) {
    // A caption and a minimise box make it a window that the taskbar lists and that minimises;
    // its size of nothing, at the screen's centre, leaves nothing of it to see.
    const POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    create(instance,
           {.name = kClassName,
            .icon = mainIcon_,
            .cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))},
           {.text = reinterpret_cast<const wchar_t*>(title_.c_str()),
            .style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
            .place = {centre.x, centre.y, centre.x, centre.y}});
    SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(mainIcon_));
}

void ApplicationWindow::minimise() {
    if (!minimised()) {
        ShowWindow(handle(), SW_MINIMIZE);
    }
    // Windows hides the windows that a minimised window owns; Wine leaves them, so we do it.
    if (mainWindow_ != nullptr) {
        ShowWindow(mainWindow_, SW_HIDE);
    }
}

void ApplicationWindow::restore() {
    if (minimised()) {
        ShowWindow(handle(), SW_RESTORE);
    }
    if (mainWindow_ != nullptr) {
        ShowWindow(mainWindow_, SW_SHOW);
        SetForegroundWindow(mainWindow_);
    }
}

void ApplicationWindow::showError(std::string_view utf8Message) {
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    // The box is modal to the whole program: the main window too takes no input meanwhile.
    const bool mainWasEnabled = mainWindow_ != nullptr && IsWindowEnabled(mainWindow_) != FALSE;
    if (mainWasEnabled) {
        EnableWindow(mainWindow_, FALSE);
    }
    // In UTF-16, so that the caption and a field's text in the message keep every character,
    // whatever the system's code page holds.
    const std::u16string text = utf8ToUtf16(completedErrorText(utf8Message));
    MessageBoxW(handle(), reinterpret_cast<const wchar_t*>(text.c_str()),
                reinterpret_cast<const wchar_t*>(title_.c_str()), MB_OK | MB_ICONERROR);
    if (mainWasEnabled) {
        EnableWindow(mainWindow_, TRUE);
    }
    if (active != nullptr && IsWindow(active) != FALSE) {
        SetActiveWindow(active);
    }
    if (focus != nullptr && IsWindow(focus) != FALSE) {
        SetFocus(focus);
    }
}

LRESULT ApplicationWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hook_ && hook_(message, wParam, lParam)) {
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            minimise();
            return 0;
        case SC_RESTORE:
            restore();
            return 0;
        case SC_CLOSE:
            // Close on the taskbar entry's menu closes the main window.
            if (mainWindow_ != nullptr) {
                PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            break;
        }
        break;
    case WM_SETFOCUS:
        // Activating the taskbar entry activates the main window, where the focus is kept.
        if (mainWindow_ != nullptr && IsWindowVisible(mainWindow_) != FALSE &&
            IsWindowEnabled(mainWindow_) != FALSE) {
            SetActiveWindow(mainWindow_);
        }
        return 0;
    case WM_WININICHANGE:
        if (settingsChanged_) {
            settingsChanged_();
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE && mainWindow_ != nullptr) {
            DestroyWindow(mainWindow_);
        }
        return 0;
    case WM_CLOSE:
        if (mainWindow_ != nullptr) {
            PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
        }
        return 0;
    default:
        break;
    }
    return ProgramWindow::handleMessage(message, wParam, lParam);
}

} // namespace tumblin::win32
