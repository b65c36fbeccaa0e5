// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "win32/accessible_control.hpp"
#include "win32/pictures.hpp"
#include "win32/program_window.hpp"

#include <functional>
#include <string>
#include <windows.h>

namespace tumblin::win32 {

// The power switch: one on/off state shown as one of two pictures, flipped by a press of the
// left mouse button anywhere on it or by Ctrl+Alt+Z while it has the focus. After each change it
// tells its owner through `toggled`, with the new state; the owner shows its own errors (nothing
// may be thrown through the system's message dispatch), and the new state stands.
//
// To a screen reader (Microsoft Active Accessibility) it is a toggle button: a push button,
// pressed while on, named by its owner, whose default action flips it as a click does.
class PowerSwitch : public ProgramWindow {
public:
    PowerSwitch(HINSTANCE instance, HWND parent, RECT place, std::function<void(bool on)> toggled);
    ~PowerSwitch();
    PowerSwitch(const PowerSwitch&) = delete;
    PowerSwitch& operator=(const PowerSwitch&) = delete;

    [[nodiscard]] bool on() const { return on_; }

    // The name a screen reader gives the switch (its group box's caption: what flipping it does
    // next); a listening reader is told of each change.
    void setAccessibleName(std::wstring name);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void toggle();
    void paint();
    [[nodiscard]] AccessibleDescription describe() const;

    std::function<void(bool)> toggled_;
    bool on_ = false;
    PixelPicture pictureOff_;
    PixelPicture pictureOn_;
    // Where the picture is composed on the background for each paint.
    PixelBitmap canvas_;
    std::wstring accessibleName_;
    AccessibleControl accessible_;
};

} // namespace tumblin::win32
