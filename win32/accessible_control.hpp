// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <windows.h>

namespace tumblin::win32 {

// What a control of the program's own tells a Microsoft Active Accessibility client (a screen
// reader) about itself, asked anew for each question.
struct AccessibleDescription {
    std::wstring name;
    // Empty: the control has no value.
    std::wstring value;
    long role = 0;  // ROLE_SYSTEM_*
    long state = 0; // STATE_SYSTEM_* of its own; focus and visibility come from its window
    bool focusable = false;
    // Empty: the control has no default action.
    std::wstring defaultAction;
    std::wstring keyboardShortcut;
};

class AccessibleObject;

// The accessible object of one control window: the answer to its WM_GETOBJECT, a small
// IAccessible of ours in place of the system's nameless client area. Its parent and the
// navigation among siblings are the system's, through its standard object of the window.
//
// The accessibility libraries (oleacc, ole32, oleaut32) are loaded, and COM is initialised on
// the GUI thread, only when a client first asks: a program that nobody reads loads none of them.
class AccessibleControl {
public:
    // `describe` is asked on the GUI thread for every question; `doDefaultAction`, where there
    // is a default action, is called from there too, and must return at once (the client waits
    // for the call).
    explicit AccessibleControl(std::function<AccessibleDescription()> describe,
                               std::function<void()> doDefaultAction = {});
    ~AccessibleControl();
    AccessibleControl(const AccessibleControl&) = delete;
    AccessibleControl& operator=(const AccessibleControl&) = delete;

    // The result of WM_GETOBJECT for `window`: 0 (the system's answer) for other objects than
    // the client area, or where the accessibility libraries cannot be had.
    LRESULT answer(HWND window, WPARAM wParam, LPARAM lParam);

    // Tells listening clients that the control's name, state or value changed (NotifyWinEvent;
    // costs nothing where no client listens).
    void nameChanged(HWND window) const;
    void stateChanged(HWND window) const;
    void valueChanged(HWND window) const;

private:
    friend class AccessibleObject;

    std::function<AccessibleDescription()> describe_;
    std::function<void()> doDefaultAction_;
    HWND window_ = nullptr;
    // Made on the first question, kept while the control lives: a client that asks again gets
    // the same object.
    AccessibleObject* object_ = nullptr;
};

} // namespace tumblin::win32
