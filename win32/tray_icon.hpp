// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"
#include "win32/program_window.hpp"

#include <functional>
#include <optional>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace tumblin::win32 {

class ApplicationWindow;

// The turning ball in the notification area, from start to end of the program, with no tooltip,
// menu or balloon. Its window is a hidden one of its own, to which the notification area sends
// its callbacks. The minimise command hides the whole program (the main window and the taskbar
// entry) and leaves only the icon; a left double click on the icon brings the program back.
class TrayIcon : public ProgramWindow {
public:
    // The identity and the callback message of our one icon.
    static constexpr UINT kIconId = 1;
    static constexpr UINT kCallbackMessage = WM_USER + 1;

    // What the icon asks of the shell: by default Shell_NotifyIconA, FindWindowA for the class
    // "Shell_TrayWnd", and the major version of shell32.dll's file version (none when it cannot
    // be read). Tests put stand-ins in their place.
    struct Shell {
        std::function<BOOL(DWORD message, NOTIFYICONDATAA* record)> notifyIcon;
        std::function<HWND()> findTrayHost;
        std::function<std::optional<WORD>()> shellMajorVersion;
    };
    [[nodiscard]] static Shell systemShell();

    // Adds the icon at once, showing the main icon until the first animation step. Hooks the
    // application window for its minimise command.
    TrayIcon(HINSTANCE instance, ApplicationWindow& application, Shell shell = systemShell());
    // Takes the icon away and lets go of the hook.
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool seeApplicationMessage(UINT message, WPARAM wParam);
    void step();
    // The record that names this icon: its size for the shell's version, the window and the id.
    [[nodiscard]] NOTIFYICONDATAA recordFor(bool version5) const;
    void add();
    void remove();
    void modify();
    // Asks the shell; a failure is reported, once until the shell succeeds again: with no
    // notification area, every frame's call fails.
    void notify(DWORD message, NOTIFYICONDATAA& record);
    [[nodiscard]] bool shellIsVersion5OrLater();

    ApplicationWindow& application_;
    Shell shell_;
    TrayAnimation animation_;
    std::vector<HICON> pictures_;
    HICON mainIconCopy_ = nullptr;
    HICON current_ = nullptr;
    // The notification area's host window as last looked up.
    HWND host_ = nullptr;
    // Whether the icon last showed the program (true) or hid it.
    bool shown_ = true;
    // Kept once read; a failed read is tried again at the next need.
    std::optional<bool> shellVersion5_;
    bool shellFailing_ = false;
};

} // namespace tumblin::win32
