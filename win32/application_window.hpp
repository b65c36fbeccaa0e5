// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "win32/program_window.hpp"

#include <functional>
#include <string>
#include <windows.h>

namespace tumblin::win32 {

// The application window: a window without a visible area of its own that owns the main window
// and so carries the program's one taskbar entry (its text the application title, its icon the
// main icon). Minimising it minimises the whole program: the main window is hidden while it is
// minimised. It also shows the error box, owned by it.
class ApplicationWindow : public ProgramWindow {
public:
    // Sees each message of the application window before the window's own handling; returns
    // true when it has handled the message fully.
    using Hook = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

    ApplicationWindow(HINSTANCE instance, std::u16string title, HICON mainIcon);
    ~ApplicationWindow() override = default;
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    [[nodiscard]] HICON mainIcon() const { return mainIcon_; }

    void setMainWindow(HWND mainWindow) { mainWindow_ = mainWindow; }
    void setHook(Hook hook) { hook_ = std::move(hook); }
    // Called when the system announces a change of its settings.
    void setSettingsChanged(std::function<void()> settingsChanged) {
        settingsChanged_ = std::move(settingsChanged);
    }

    [[nodiscard]] bool minimised() const { return IsIconic(handle()) != FALSE; }
    // Minimise and restore the whole program: the main window goes and comes back with it.
    void minimise();
    void restore();

    // The error box: a modal message box over the whole program, caption the application title,
    // text `utf8Message` completed by the error-text rule, one OK button and the error icon.
    // Afterwards the window that was active and the control that had the focus have it again.
    void showError(std::string_view utf8Message);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND mainWindow_ = nullptr;
    std::u16string title_;
    HICON mainIcon_;
    Hook hook_;
    std::function<void()> settingsChanged_;
};

} // namespace tumblin::win32
