// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <windows.h>

namespace tumblin::win32 {

// A window of the program's that the system would not register or create, with what the system
// said. The program's windows are all made at start, where it cannot go on without them.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a window class of the program's own is registered with.
struct WindowClass {
    const wchar_t* name;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Where and how a window is created.
struct WindowPlacement {
    DWORD extendedStyle = 0;
    const wchar_t* text = L"";
    DWORD style = 0;
    RECT place{};
    HWND parent = nullptr;
};

// The base of each window of a class of the program's own. create() registers the class (a
// later window of it finds it registered) and creates the window, which from its first message
// on hands each message to handleMessage(). The class is unregistered when the last window of
// it is gone. A registration or creation that fails throws WindowError.
class ProgramWindow {
public:
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }

protected:
    ProgramWindow() = default;
    // Destroys the window if it is still there. The derived part is gone by then, so what the
    // window receives meanwhile takes the default handling; a derived class whose own handling
    // must see the window go calls destroy() in its destructor.
    virtual ~ProgramWindow();

    // `windowClass.name` must last as long as the object, which unregisters the class by it.
    void create(HINSTANCE instance, const WindowClass& windowClass,
                const WindowPlacement& placement);
    // A control of the program's own inside `parent` at `place`: an arrow cursor, no
    // background brush (the control paints all of itself), a visible child that clips its
    // siblings, with `extraStyle` besides.
    void createChildControl(HINSTANCE instance, const wchar_t* className, HWND parent,
                            DWORD extraStyle, RECT place);
    void destroy();

    // The window's handling of a message; by default the system's.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    const wchar_t* className_ = nullptr;
};

// The system's text for error `code`, with the code itself; 0 is no reason given.
[[nodiscard]] std::string systemErrorText(DWORD code);

// A failure the program goes on after, as a line in the debug output, where a debugger or a
// debug-output viewer shows it.
void reportToDebugOutput(std::string_view utf8Line);

} // namespace tumblin::win32
