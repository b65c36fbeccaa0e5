// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/program_window.hpp"

#include "platform/windows/windows_text.hpp"

namespace tumblin::win32 {

namespace {

// The cast relies on wchar_t being 16 bits wide on Windows, the same size as char16_t.
std::string utf8(const wchar_t* text) {
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
}

} // namespace

// Builds the code first and the system's words after it, so that a code without a text still gives
// something: 5 becomes "error 5: " and the system's sentence, an unknown code just "error" and its
// number.
std::string systemErrorText(DWORD code) {
    // A window procedure or a hook that refuses a creation sets no code, and the system's text
    // for 0 ("completed successfully") would read as nonsense.
    if (code == 0) {
        return "the system gave no reason";
    }
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, which is why
    // the pointer's own address is passed under a cast. IGNORE_INSERTS leaves placeholders such as
    // %1 as they are, since no arguments are given for them.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = "error " + std::to_string(code);
    if (length > 0 && text != nullptr) {
        std::wstring said(text, length);
        // The system's texts end in a line break.
        while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r')) {
            said.pop_back();
        }
        result += ": " + utf8(said.c_str());
    }
    // Frees what FormatMessageW allocated; when it found no text the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    return result;
}

void reportToDebugOutput(std::string_view utf8Line) {
    const std::u16string line = utf8ToUtf16("tumblin: " + std::string(utf8Line) + "\n");
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(line.c_str()));
}

ProgramWindow::~ProgramWindow() {
    if (window_ != nullptr) {
        // Cuts the tie before destroying, so that procedure() finds no object and never makes a
        // virtual call into one half destroyed. Its WM_NCDESTROY step is skipped as well, hence
        // window_ is cleared by hand.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        const HWND window = window_;
        window_ = nullptr;
        if (DestroyWindow(window) == FALSE) {
            reportToDebugOutput("a window of the class " + utf8(className_) +
                                " could not be destroyed: " + systemErrorText(GetLastError()));
        }
    }
    // A window of the class that is still there keeps it registered; the last one unregisters.
    if (className_ != nullptr && UnregisterClassW(className_, instance_) == FALSE) {
        // Read at once, before building the report makes other calls that could change it.
        const DWORD error = GetLastError();
        if (error != ERROR_CLASS_HAS_WINDOWS) {
            reportToDebugOutput("the window class " + utf8(className_) +
                                " could not be unregistered: " + systemErrorText(error));
        }
    }
}

void ProgramWindow::create(HINSTANCE instance, const WindowClass& windowClass,
                           const WindowPlacement& placement) {
    WNDCLASSEXW registration{};
    registration.cbSize = sizeof(registration);
    registration.lpfnWndProc = &ProgramWindow::procedure;
    registration.hInstance = instance;
    registration.hIcon = windowClass.icon;
    registration.hCursor = windowClass.cursor;
    registration.hbrBackground = windowClass.background;
    registration.lpszClassName = windowClass.name;
    if (RegisterClassExW(&registration) == 0) {
        const DWORD error = GetLastError();
        // An existing registration is used as it stands: the icon, cursor and background given
        // this time have no effect.
        if (error != ERROR_CLASS_ALREADY_EXISTS) {
            throw WindowError("the window class " + utf8(windowClass.name) +
                              " could not be registered: " + systemErrorText(error));
        }
    }
    // Recorded between the two steps: a failed registration leaves className_ null and the
    // destructor nothing to unregister, while a failed creation still gets its class unregistered
    // when the base is destroyed.
    instance_ = instance;
    className_ = windowClass.name;
    const RECT& place = placement.place;
    // The window is ours from its first message on, WM_NCCREATE, which brings `this`.
    SetLastError(0);
    const HWND created =
        CreateWindowExW(placement.extendedStyle, windowClass.name, placement.text, placement.style,
                        place.left, place.top, place.right - place.left, place.bottom - place.top,
                        placement.parent, nullptr, instance, this);
    if (created == nullptr) {
        throw WindowError("the window of the class " + utf8(windowClass.name) +
                          " could not be created: " + systemErrorText(GetLastError()));
    }
}

void ProgramWindow::createChildControl(HINSTANCE instance, const wchar_t* className, HWND parent,
                                       DWORD extraStyle, RECT place) {
    create(
        instance,
        {.name = className, .cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))}, // IDC_ARROW
        {.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | extraStyle,
         .place = place,
         .parent = parent});
}

// Does nothing once the window is gone. window_ is cleared by procedure() during the call, on
// WM_NCDESTROY, so the base destructor does not destroy it again.
void ProgramWindow::destroy() {
    if (window_ != nullptr && DestroyWindow(window_) == FALSE) {
        reportToDebugOutput("a window of the class " + utf8(className_) +
                            " could not be destroyed: " + systemErrorText(GetLastError()));
    }
}

LRESULT ProgramWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK ProgramWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<ProgramWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set before the first handleMessage(), because handlers use handle() while
        // CreateWindowExW has yet to return.
        created->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<ProgramWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages can arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, or after the destructor
    // has cut the tie.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The object must survive its handler, even for WM_NCDESTROY: it is written to below.
    const LRESULT result = self->handleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is gone; the object may outlive it.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
    }
    return result;
}

} // namespace tumblin::win32
