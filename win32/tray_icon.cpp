// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/tray_icon.hpp"

#include "timer/tray_frames.hpp"
#include "win32/application_window.hpp"
#include "win32/pictures.hpp"

#include <shellapi.h>
#include <vector>

namespace tumblin::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TumblinTrayIcon";
constexpr UINT_PTR kAnimationTimer = 1;

// The notification record in the two versions we use: the full one of shell version 5 with
// uVersion and the balloon texts, and the first one for older shells. A 32-bit build has them
// at 488 and 88 bytes; this 64-bit build has the same versions at their 64-bit sizes.
constexpr DWORD kRecordSizeVersion5 = NOTIFYICONDATAA_V2_SIZE;
constexpr DWORD kRecordSizeOlder = NOTIFYICONDATAA_V1_SIZE;
static_assert(sizeof(void*) != 8 || (kRecordSizeVersion5 == 504 && kRecordSizeOlder == 104));
static_assert(sizeof(void*) != 4 || (kRecordSizeVersion5 == 488 && kRecordSizeOlder == 88));

// Message, icon, tip and balloon (23) when adding; message, icon and tip (7) when changing.
constexpr UINT kFlagsOnAdd = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
constexpr UINT kFlagsOnChange = NIF_MESSAGE | NIF_ICON | NIF_TIP;
static_assert(kFlagsOnAdd == 23 && kFlagsOnChange == 7);

} // namespace

TrayIcon::Shell TrayIcon::systemShell() {
    Shell shell;
    shell.notifyIcon = [](DWORD message, NOTIFYICONDATAA* record) {
        return Shell_NotifyIconA(message, record);
    };
    shell.findTrayHost = [] { return FindWindowA("Shell_TrayWnd", nullptr); };
    shell.shellMajorVersion = []() -> std::optional<WORD> {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA("shell32.dll", &ignored);
        if (size == 0) {
            return std::nullopt;
        }
        std::vector<char> info(size);
        void* fixed = nullptr;
        UINT fixedSize = 0;
        if (GetFileVersionInfoA("shell32.dll", 0, size, info.data()) == FALSE ||
            VerQueryValueA(info.data(), "\\", &fixed, &fixedSize) == FALSE || fixed == nullptr) {
            return std::nullopt;
        }
        return HIWORD(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS);
    };
    return shell;
}

TrayIcon::TrayIcon(HINSTANCE instance, ApplicationWindow& application, Shell shell)
    : application_(application), shell_(std::move(shell)), animation_(kTrayPictureCount) {
    for (const PixelPicture& picture : trayFrames()) {
        pictures_.push_back(iconOfPicture(picture));
    }
    mainIconCopy_ = CopyIcon(application_.mainIcon());
    current_ = mainIconCopy_;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TrayIcon::procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    window_ =
        CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);

    host_ = shell_.findTrayHost();
    add();
    SetTimer(window_, kAnimationTimer, static_cast<UINT>(TrayAnimation::kFrameInterval.count()),
             nullptr);
    application_.setHook([this](UINT message, WPARAM wParam, LPARAM) {
        return seeApplicationMessage(message, wParam);
    });
}

TrayIcon::~TrayIcon() {
    application_.setHook({});
    KillTimer(window_, kAnimationTimer);
    remove();
    DestroyWindow(window_);
    for (HICON picture : pictures_) {
        DestroyIcon(picture);
    }
    DestroyIcon(mainIconCopy_);
}

bool TrayIcon::shellIsVersion5OrLater() {
    if (!shellVersion5_) {
        const std::optional<WORD> major = shell_.shellMajorVersion();
        if (!major) {
            return false;
        }
        shellVersion5_ = *major >= 5;
    }
    return *shellVersion5_;
}

NOTIFYICONDATAA TrayIcon::recordFor(bool version5) const {
    NOTIFYICONDATAA record{};
    record.cbSize = version5 ? kRecordSizeVersion5 : kRecordSizeOlder;
    record.hWnd = window_;
    record.uID = kIconId;
    return record;
}

void TrayIcon::add() {
    const bool version5 = shellIsVersion5OrLater();
    NOTIFYICONDATAA record = recordFor(version5);
    record.uFlags = kFlagsOnAdd;
    record.uCallbackMessage = kCallbackMessage;
    record.hIcon = current_;
    // The tip and the balloon texts stay empty.
    record.uVersion = NOTIFYICON_VERSION;
    shell_.notifyIcon(NIM_ADD, &record);
    if (version5) {
        shell_.notifyIcon(NIM_SETVERSION, &record);
    }
}

void TrayIcon::modify() {
    NOTIFYICONDATAA record = recordFor(shellIsVersion5OrLater());
    record.uFlags = kFlagsOnChange;
    record.uCallbackMessage = kCallbackMessage;
    record.hIcon = current_;
    shell_.notifyIcon(NIM_MODIFY, &record);
}

void TrayIcon::remove() {
    NOTIFYICONDATAA record = recordFor(shellIsVersion5OrLater());
    shell_.notifyIcon(NIM_DELETE, &record);
}

void TrayIcon::step() {
    current_ = pictures_[static_cast<std::size_t>(animation_.advance())];
    // A new host window means the taskbar was started anew and knows nothing of our icon.
    const HWND host = shell_.findTrayHost();
    if (host != host_) {
        host_ = host;
        remove();
        add();
    }
    modify();
}

bool TrayIcon::seeApplicationMessage(UINT message, WPARAM wParam) {
    if (message == WM_SYSCOMMAND && wParam == SC_MINIMIZE) {
        // Hide the program: minimise it, then hide the application window, which takes the
        // taskbar entry away. The application's own handling then finds it minimised.
        shown_ = false;
        application_.minimise();
        ShowWindow(application_.handle(), SW_HIDE);
    }
    return false;
}

LRESULT CALLBACK TrayIcon::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->window_ == window) {
        if (message == WM_TIMER && wParam == kAnimationTimer) {
            self->step();
            return 0;
        }
        if (message == kCallbackMessage) {
            if (LOWORD(lParam) == WM_LBUTTONDBLCLK && !self->shown_) {
                self->shown_ = true;
                ShowWindow(self->application_.handle(), SW_SHOW);
                self->application_.restore();
            }
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace tumblin::win32
