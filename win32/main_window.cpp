// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/main_window.hpp"

#include "platform/windows/windows_text.hpp"
#include "timer/convert_error.hpp"
#include "timer/shutdown_timer.hpp"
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

// The window's outer top-left corner on the screen.
constexpr POINT kDesignedPosition{192, 107};
// The layout is made for 96 DPI, where the window font's text height, measured on "0", is 13.
constexpr int kDesignedDpi = 96;
constexpr int kDesignedTextHeight = 13;
// Not WS_CLIPCHILDREN: the group boxes draw only their frame and caption and leave their inside
// to the window's background.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

// The layout. A control's place counts from its parent's top-left corner: the client area for
// the window's children, the box's outer corner (caption row included) for a group box's.
enum class Kind { GroupBox, Label, Field, PowerSwitch, ClockPanel };
enum class Parent { Window, TimeGroup, SwitchGroup };
enum class Font { Window, SwitchGroup, Clock };
enum class Id {
    TimeGroup,
    HoursLabel,
    MinutesLabel,
    HoursField,
    MinutesField,
    SwitchGroup,
    PowerSwitch,
    ClockPanel,
};

struct Place {
    int left;
    int top;
    int width;
    int height;
};

struct Control {
    Id id;
    Kind kind;
    Parent parent;
    Place place;
    const wchar_t* text;
    Font font;
};

// In the order of creation, which is also the stacking order: a later control lies above an
// earlier one where they overlap (the clock panel covers the time group's top row).
// One row per control, its columns aligned.
// clang-format off
constexpr Control kLayout[] = {
    {Id::TimeGroup,    Kind::GroupBox,    Parent::Window,      {0, 64, 225, 57},   L"Выберите время выключения:", Font::Window},
    {Id::HoursLabel,   Kind::Label,       Parent::TimeGroup,   {16, 24, 31, 13},   L"Часы:",                      Font::Window},
    {Id::MinutesLabel, Kind::Label,       Parent::TimeGroup,   {120, 24, 42, 13},  L"Минуты:",                    Font::Window},
    {Id::HoursField,   Kind::Field,       Parent::TimeGroup,   {64, 24, 41, 21},   L"00",                         Font::Window},
    {Id::MinutesField, Kind::Field,       Parent::TimeGroup,   {168, 24, 41, 21},  L"00",                         Font::Window},
    // The caption comes from the timer: what flipping the switch does next.
    {Id::SwitchGroup,  Kind::GroupBox,    Parent::Window,      {232, 0, 105, 121}, nullptr,                       Font::SwitchGroup},
    {Id::PowerSwitch,  Kind::PowerSwitch, Parent::SwitchGroup, {7, 21, 90, 92},    nullptr,                       Font::SwitchGroup},
    {Id::ClockPanel,   Kind::ClockPanel,  Parent::Window,      {0, 8, 225, 57},    nullptr,                       Font::Clock},
};
// clang-format on

POINT originOf(Parent parent) {
    for (const Control& control : kLayout) {
        if ((parent == Parent::TimeGroup && control.id == Id::TimeGroup) ||
            (parent == Parent::SwitchGroup && control.id == Id::SwitchGroup)) {
            return {control.place.left, control.place.top};
        }
    }
    return {0, 0};
}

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

HFONT createFont(int height, bool bold, BYTE charset, BYTE family, const wchar_t* face) {
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       static_cast<BYTE>(VARIABLE_PITCH | family), face);
}

bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, ApplicationWindow& application, ShutdownTimer& timer)
    : instance_(instance), application_(application), timer_(timer) {
    // The window's font: "MS Sans Serif", characters 11 pixels high at 96 DPI, in proportion to
    // the screen's DPI elsewhere. Where its text height is then not 13, every place and size and
    // the fonts the controls set themselves scale by the new height over 13.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    windowFont_ = createFont(dpi == kDesignedDpi ? -11 : MulDiv(-11, dpi, kDesignedDpi), false,
                             DEFAULT_CHARSET, FF_SWISS, L"MS Sans Serif");
    if (dpi != kDesignedDpi) {
        const HGDIOBJ old = SelectObject(screen, windowFont_);
        SIZE zero{};
        GetTextExtentPoint32W(screen, L"0", 1, &zero);
        SelectObject(screen, old);
        if (zero.cy != kDesignedTextHeight && zero.cy > 0) {
            scaleNumerator_ = zero.cy;
            scaleDenominator_ = kDesignedTextHeight;
        }
    }
    ReleaseDC(nullptr, screen);
    // The switch group's caption 16 pixels high, bold; the clock's digits bold "Times New Roman"
    // 29 pixels high.
    switchGroupFont_ = createFont(scaled(-16), true, DEFAULT_CHARSET, FF_SWISS, L"MS Sans Serif");
    clockFont_ = createFont(scaled(-29), true, RUSSIAN_CHARSET, FF_ROMAN, L"Times New Roman");

    // The client area is the bounding rectangle of the controls, which start at its corner.
    for (int row = 0; row < static_cast<int>(std::size(kLayout)); ++row) {
        const RECT place = placeOf(row);
        clientSize_.cx = std::max(clientSize_.cx, place.right);
        clientSize_.cy = std::max(clientSize_.cy, place.bottom);
    }
    RECT outer{0, 0, clientSize_.cx, clientSize_.cy};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    // Owned by the application window: no taskbar entry of its own.
    create(instance,
           {.name = kClassName,
            .icon = application_.mainIcon(),
            .cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)),
            .background = GetSysColorBrush(COLOR_BTNFACE)},
           {.text = L"Тумблин",
            .style = kStyle,
            .place = {kDesignedPosition.x, kDesignedPosition.y,
                      kDesignedPosition.x + outer.right - outer.left,
                      kDesignedPosition.y + outer.bottom - outer.top},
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
    for (int row = 0; row < static_cast<int>(std::size(kLayout)); ++row) {
        const Control& control = kLayout[row];
        const RECT place = placeOf(row);
        const HFONT font = control.font == Font::Window        ? windowFont_
                           : control.font == Font::SwitchGroup ? switchGroupFont_
                                                               : clockFont_;
        HWND created = nullptr;
        const auto createChild = [&](const wchar_t* className, DWORD style, DWORD extendedStyle,
                                     const wchar_t* text) {
            const HWND child = CreateWindowExW(
                extendedStyle, className, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                place.left, place.top, place.right - place.left, place.bottom - place.top, handle(),
                nullptr, instance, nullptr);
            if (child == nullptr) {
                const std::u16string name(reinterpret_cast<const char16_t*>(className));
                throw WindowError("the window of the class " + utf16ToUtf8(name) +
                                  " could not be created: " + systemErrorText(GetLastError()));
            }
            return child;
        };
        switch (control.kind) {
        case Kind::GroupBox: {
            const std::u16string caption =
                control.text != nullptr
                    ? std::u16string(reinterpret_cast<const char16_t*>(control.text))
                    : utf8ToUtf16(kCaptionWhileDisarmed);
            created = createChild(L"BUTTON", BS_GROUPBOX, 0, wide(caption));
            if (control.id == Id::SwitchGroup) {
                switchGroup_ = created;
            }
            break;
        }
        case Kind::Label: {
            created = createChild(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, control.text);
            // A label is as wide as its text.
            const HGDIOBJ old = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, control.text, static_cast<int>(wcslen(control.text)),
                                  &extent);
            SelectObject(dc, old);
            SetWindowPos(created, nullptr, 0, 0, extent.cx, place.bottom - place.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case Kind::Field:
            created = createChild(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                                  control.text);
            fieldDefaultProcedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::fieldProcedure)));
            SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            (control.id == Id::HoursField ? hoursField_ : minutesField_) = created;
            break;
        case Kind::PowerSwitch:
            powerSwitch_ = std::make_unique<PowerSwitch>(instance, handle(), place,
                                                         [this](bool on) { switchToggled(on); });
            powerSwitch_->setAccessibleName(textOf(switchGroup_));
            created = powerSwitch_->handle();
            break;
        case Kind::ClockPanel:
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

RECT MainWindow::placeOf(int row) const {
    const Control& control = kLayout[row];
    const POINT origin = originOf(control.parent);
    const int left = scaled(origin.x + control.place.left);
    const int top = scaled(origin.y + control.place.top);
    return {left, top, left + scaled(control.place.width), top + scaled(control.place.height)};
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
