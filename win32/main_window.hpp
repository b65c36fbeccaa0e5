// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/launch_show_state.hpp"
#include "win32/program_window.hpp"

#include <array>
#include <memory>
#include <optional>
#include <windows.h>

namespace tumblin {
class ShutdownTimer;
struct ControlFacts;
} // namespace tumblin

namespace tumblin::win32 {

class ApplicationWindow;
class ClockPanel;
class PowerSwitch;
class TrayIcon;

// The main window: the time entry (two fields with their labels in a group box), the clock panel
// and the power switch in a group box of its own, laid out from the engine's table
// (timer/window_layout.hpp) at a fixed client size, scaled to the screen. It runs the clock's
// tick and owns the tray icon. Closing it by any means ends the program.
class MainWindow : public ProgramWindow {
public:
    // `application` and `timer` must outlive the window.
    MainWindow(HINSTANCE instance, ApplicationWindow& application, ShutdownTimer& timer);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window as the launcher asked, and puts the icon in the notification area: at
    // once for a minimised start, from the message loop once the window is drawn otherwise.
    void show(LaunchShowState state);

    // Sees each message of the loop before it is dispatched; returns true when it has taken the
    // message (Tab and Shift+Tab move the focus along our own tab order).
    bool preTranslate(const MSG& message);

    // Why the tray icon could not be made, if it could not: it is made from the message loop
    // once the window is drawn, and the window then closes itself, ending the loop.
    [[nodiscard]] const std::optional<WindowError>& startFailure() const { return startFailure_; }

private:
    static LRESULT CALLBACK fieldProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void createControls(HINSTANCE instance);
    void switchToggled(bool on);
    void tick();
    void focusTabStop(HWND control);
    // A place or size of the layout, scaled to the screen.
    [[nodiscard]] int scaled(int value) const;
    // Where `control` lies in the client area, scaled to the screen.
    [[nodiscard]] RECT placeOf(const ControlFacts& control) const;

    HINSTANCE instance_;
    ApplicationWindow& application_;
    ShutdownTimer& timer_;
    // Created once, released with the window.
    HFONT windowFont_ = nullptr;
    HFONT switchGroupFont_ = nullptr;
    HFONT clockFont_ = nullptr;
    // The layout's scale: 1 at 96 DPI.
    int scaleNumerator_ = 1;
    int scaleDenominator_ = 1;
    SIZE clientSize_{};

    HWND hoursField_ = nullptr;
    HWND minutesField_ = nullptr;
    HWND switchGroup_ = nullptr;
    std::unique_ptr<ClockPanel> clockPanel_;
    std::unique_ptr<PowerSwitch> powerSwitch_;
    std::unique_ptr<TrayIcon> trayIcon_;
    // The tab stops in order.
    std::array<HWND, 3> tabStops_{};
    // The control that had the focus when the window was last deactivated.
    HWND lastFocus_ = nullptr;
    WNDPROC fieldDefaultProcedure_ = nullptr;
    std::optional<WindowError> startFailure_;
};

} // namespace tumblin::win32
