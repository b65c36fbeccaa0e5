// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/main_window.hpp"

#include "platform/windows/windows_text.hpp"
#include "timer/convert_error.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "win32/application_window.hpp"
#include "win32/clock_panel.hpp"
#include "win32/power_switch.hpp"
#include "win32/tray_icon.hpp"

#include <algorithm>
#include <string>

// The windows and controls are made with the W (UTF-16) functions: the captions are Russian, and
// in UTF-16 they show as they are whatever the system's single-byte (ANSI) code page is, where
// Windows-1251 bytes through the A functions would show right only on a system whose code page
// is 1251. The engine's texts are UTF-8 and are converted at this boundary. Only the error box
// takes the A function, with its texts in the ANSI code page (application_window.cpp).

namespace tumblin::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TumblinMainWindow";
constexpr UINT_PTR kTickTimer = 1;
// Set once the window shows: the tray icon is made at its first message.
constexpr UINT_PTR kTrayIconTimer = 2;

// Not WS_CLIPCHILDREN: the group boxes draw only their frame and caption and leave their inside
// to the window's background.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string utf8TextOf(HWND control) {
    const std::wstring text = textOf(control);
    return utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// A font of the layout with characters `height` pixels high (negative: the character height,
// not the cell's). The clock's serif digits ask for the Cyrillic character set, as the face was
// made with it.
HFONT createFont(LayoutFont layoutFont, int height) {
    const LayoutFontFacts& facts = factsOf(layoutFont);
    const bool clock = layoutFont == LayoutFont::Clock;
    return CreateFontW(height, 0, 0, 0, facts.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       clock ? RUSSIAN_CHARSET : DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       static_cast<BYTE>(VARIABLE_PITCH | (clock ? FF_ROMAN : FF_SWISS)),
                       wide(utf8ToUtf16(facts.family)));
}

bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, ApplicationWindow& application, ShutdownTimer& timer)
    : instance_(instance), application_(application), timer_(timer) {
    // The window's font at the layout's character height, in proportion to the screen's DPI
    // elsewhere. Where its text height is then not the layout's, every place and size and the
    // fonts the controls set themselves scale by the new height over the layout's.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    const int windowFontHeight = -kWindowFont.characterHeight;
    windowFont_ = createFont(LayoutFont::Window, dpi == kLayoutDpi
                                                     ? windowFontHeight
                                                     : MulDiv(windowFontHeight, dpi, kLayoutDpi));
    if (dpi != kLayoutDpi) {
        const HGDIOBJ old = SelectObject(screen, windowFont_);
        SIZE zero{};
        GetTextExtentPoint32W(screen, L"0", 1, &zero);
        SelectObject(screen, old);
        if (zero.cy != kWindowFontTextHeight && zero.cy > 0) {
            scaleNumerator_ = zero.cy;
            scaleDenominator_ = kWindowFontTextHeight;
        }
    }
    ReleaseDC(nullptr, screen);
    switchGroupFont_ =
        createFont(LayoutFont::SwitchGroup, scaled(-kSwitchGroupFont.characterHeight));
    clockFont_ = createFont(LayoutFont::Clock, scaled(-kClockFont.characterHeight));

    // The client area is the bounding rectangle of the controls, which start at its corner.
    for (const ControlFacts& control : kWindowLayout) {
        const RECT place = placeOf(control);
        clientSize_.cx = std::max(clientSize_.cx, place.right);
        clientSize_.cy = std::max(clientSize_.cy, place.bottom);
    }
    RECT outer{0, 0, clientSize_.cx, clientSize_.cy};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    const std::u16string caption = utf8ToUtf16(kWindowCaption);
    // Owned by the application window: no taskbar entry of its own.
    create(instance,
           {.name = kClassName,
            .icon = application_.mainIcon(),
            .cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)),
            .background = GetSysColorBrush(COLOR_BTNFACE)},
           {.text = wide(caption),
            .style = kStyle,
            .place = {kWindowPosition.x, kWindowPosition.y,
                      kWindowPosition.x + outer.right - outer.left,
                      kWindowPosition.y + outer.bottom - outer.top},
            .parent = application_.handle()});
    createControls(instance);

    // Single-shot, armed again once each tick has finished.
    if (SetTimer(handle(), kTickTimer, static_cast<UINT>(kTickInterval.count()), nullptr) == 0) {
        throw WindowError("the clock's timer could not be started: " +
                          systemErrorText(GetLastError()));
    }
    // Last: a start that failed above leaves the application window knowing nothing of this.
    application_.setMainWindow(handle());
    application_.setSettingsChanged([this] { clockPanel_->settingsChanged(); });
}

MainWindow::~MainWindow() {
    // Its own handling sees it go: the tray icon goes with it.
    destroy();
    application_.setSettingsChanged({});
    application_.setMainWindow(nullptr);
    DeleteObject(windowFont_);
    DeleteObject(switchGroupFont_);
    DeleteObject(clockFont_);
}

void MainWindow::createControls(HINSTANCE instance) {
    const HDC dc = GetDC(handle());
    for (const ControlFacts& control : kWindowLayout) {
        const RECT place = placeOf(control);
        const HFONT font = control.font == LayoutFont::Window        ? windowFont_
                           : control.font == LayoutFont::SwitchGroup ? switchGroupFont_
                                                                     : clockFont_;
        const std::u16string caption = utf8ToUtf16(control.caption);
        HWND created = nullptr;
        const auto createChild = [&](const wchar_t* className, DWORD style, DWORD extendedStyle) {
            const HWND child =
                CreateWindowExW(extendedStyle, className, wide(caption),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, place.left,
                                place.top, place.right - place.left, place.bottom - place.top,
                                handle(), nullptr, instance, nullptr);
            if (child == nullptr) {
                const std::u16string name(reinterpret_cast<const char16_t*>(className));
                throw WindowError("the window of the class " + utf16ToUtf8(name) +
                                  " could not be created: " + systemErrorText(GetLastError()));
            }
            return child;
        };
        switch (control.kind) {
        case ControlKind::GroupBox:
            created = createChild(L"BUTTON", BS_GROUPBOX, 0);
            if (control.id == ControlId::SwitchGroup) {
                switchGroup_ = created;
            }
            break;
        case ControlKind::Label: {
            created = createChild(L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
            // A label is as wide as its text.
            const HGDIOBJ old = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, wide(caption), static_cast<int>(caption.size()), &extent);
            SelectObject(dc, old);
            SetWindowPos(created, nullptr, 0, 0, extent.cx, place.bottom - place.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case ControlKind::Field:
            created = createChild(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
            fieldDefaultProcedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::fieldProcedure)));
            SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            (control.id == ControlId::HoursField ? hoursField_ : minutesField_) = created;
            break;
        case ControlKind::PowerSwitch:
            powerSwitch_ = std::make_unique<PowerSwitch>(instance, handle(), place,
                                                         [this](bool on) { switchToggled(on); });
            powerSwitch_->setAccessibleName(textOf(switchGroup_));
            created = powerSwitch_->handle();
            break;
        case ControlKind::ClockPanel:
            clockPanel_ = std::make_unique<ClockPanel>(instance, handle(), place, font, timer_);
            created = clockPanel_->handle();
            break;
        }
        SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // New children go below their siblings; the layout wants each above those before it.
        SetWindowPos(created, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ReleaseDC(handle(), dc);
    tabStops_ = {hoursField_, minutesField_, powerSwitch_->handle()};
}

int MainWindow::scaled(int value) const {
    return MulDiv(value, scaleNumerator_, scaleDenominator_);
}

RECT MainWindow::placeOf(const ControlFacts& control) const {
    const LayoutRect place = placeInWindow(control);
    const int left = scaled(place.left);
    const int top = scaled(place.top);
    return {left, top, left + scaled(place.width), top + scaled(place.height)};
}

void MainWindow::show(LaunchShowState state) {
    switch (state) {
    case LaunchShowState::minimised:
        // The program starts minimised with its taskbar entry; the window shows when the
        // program is restored. The icon is in the notification area before: Wine's desktop
        // shows its taskbar, and keeps minimised windows off the screen, only once it holds
        // something.
        trayIcon_ = std::make_unique<TrayIcon>(instance_, application_);
        ShowWindow(application_.handle(), SW_SHOWMINNOACTIVE);
        return;
    case LaunchShowState::maximised:
        ShowWindow(handle(), SW_SHOWMAXIMIZED);
        break;
    case LaunchShowState::normal:
        ShowWindow(handle(), SW_SHOWNORMAL);
        break;
    }
    ShowWindow(application_.handle(), SW_SHOWNA);
    SetForegroundWindow(handle());
    // The tray icon (the shell's libraries, the conversation with the notification area, the
    // animation's pictures) comes once the window shows and has been drawn: a timer's message
    // comes after every paint that is due. A window destroyed before then takes its timer along.
    if (SetTimer(handle(), kTrayIconTimer, USER_TIMER_MINIMUM, nullptr) == 0) {
        trayIcon_ = std::make_unique<TrayIcon>(instance_, application_);
    }
}

void MainWindow::focusTabStop(HWND control) {
    SetFocus(control);
    // A field entered from elsewhere in the window selects its whole text.
    if (control == hoursField_ || control == minutesField_) {
        SendMessageW(control, EM_SETSEL, 0, -1);
    }
}

bool MainWindow::preTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB ||
        (message.hwnd != handle() && IsChild(handle(), message.hwnd) == FALSE)) {
        return false;
    }
    // With Ctrl or Alt held, Tab does not move the focus.
    if (keyHeld(VK_CONTROL) || keyHeld(VK_MENU)) {
        return false;
    }
    const HWND focus = GetFocus();
    std::size_t current = tabStops_.size() - 1;
    for (std::size_t i = 0; i < tabStops_.size(); ++i) {
        if (tabStops_[i] == focus) {
            current = i;
        }
    }
    const std::size_t count = tabStops_.size();
    const std::size_t next =
        keyHeld(VK_SHIFT) ? (current + count - 1) % count : (current + 1) % count;
    focusTabStop(tabStops_[next]);
    return true;
}

void MainWindow::switchToggled(bool on) {
    // An error is shown in the error box; what was done before it stays done.
    try {
        const std::string_view caption =
            on ? timer_.switchOn(utf8TextOf(hoursField_), utf8TextOf(minutesField_))
               : timer_.switchOff();
        SetWindowTextW(switchGroup_, wide(utf8ToUtf16(caption)));
        powerSwitch_->setAccessibleName(textOf(switchGroup_));
    } catch (const ConvertError& error) {
        application_.showError(error.message());
    }
}

void MainWindow::tick() {
    try {
        timer_.tick([this](FaceRedraw redraw) { clockPanel_->redraw(redraw); });
    } catch (const ConvertError& error) {
        application_.showError(error.message());
    }
}

LRESULT CALLBACK MainWindow::fieldProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A right click gives a field the focus, selecting its whole text when the focus was
    // elsewhere; the field's own handling then opens its editing menu.
    if (message == WM_RBUTTONDOWN && GetFocus() != window) {
        self->focusTabStop(window);
    }
    return CallWindowProcW(self->fieldDefaultProcedure_, window, message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kTrayIconTimer) {
            KillTimer(handle(), kTrayIconTimer);
            try {
                trayIcon_ = std::make_unique<TrayIcon>(instance_, application_);
            } catch (const WindowError& error) {
                // A start that failed: the program ends, and says why once its windows are gone.
                startFailure_ = error;
                DestroyWindow(handle());
            }
            return 0;
        }
        if (wParam == kTickTimer) {
            // Two ticks are never closer than the interval: the next is armed after this one.
            KillTimer(handle(), kTickTimer);
            tick();
            if (SetTimer(handle(), kTickTimer, static_cast<UINT>(kTickInterval.count()), nullptr) ==
                0) {
                reportToDebugOutput("the clock's timer could not be started again: " +
                                    systemErrorText(GetLastError()));
            }
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        // The client area keeps its fitted size whatever size is asked for, maximised included.
        RECT outer{0, 0, clientSize_.cx, clientSize_.cy};
        AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
        const POINT size{outer.right - outer.left, outer.bottom - outer.top};
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = size;
        limits->ptMaxTrackSize = size;
        limits->ptMaxSize = size;
        return 0;
    }
    case WM_SYSCOMMAND:
        // Minimising the window minimises the program, through the application window, whose
        // handling sees the command.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            SendMessageW(application_.handle(), WM_SYSCOMMAND, wParam, lParam);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus != nullptr && IsChild(handle(), focus) != FALSE) {
                lastFocus_ = focus;
            }
        } else if (lastFocus_ != nullptr) {
            // The control that had the focus has it again, its selection as it was.
            SetFocus(lastFocus_);
        } else {
            // The first activation: the first tab stop, its text selected.
            focusTabStop(tabStops_[0]);
            lastFocus_ = tabStops_[0];
        }
        return 0;
    case WM_CTLCOLORSTATIC: {
        // Labels and group boxes on the window's colour; the switch group's caption in red.
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, reinterpret_cast<HWND>(lParam) == switchGroup_
                             ? RGB(255, 0, 0)
                             : GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_QUERYENDSESSION:
        // Windows may end the session at once.
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            DestroyWindow(handle());
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle());
        return 0;
    case WM_DESTROY:
        // The icon leaves the notification area with the window; the program ends.
        KillTimer(handle(), kTickTimer);
        KillTimer(handle(), kTrayIconTimer);
        trayIcon_.reset();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ProgramWindow::handleMessage(message, wParam, lParam);
}

} // namespace tumblin::win32
