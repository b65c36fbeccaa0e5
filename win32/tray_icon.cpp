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
// Each assertion holds trivially in builds of the other pointer size, so a build checks only its
// own pair.
static_assert(sizeof(void*) != 8 || (kRecordSizeVersion5 == 504 && kRecordSizeOlder == 104));
static_assert(sizeof(void*) != 4 || (kRecordSizeVersion5 == 488 && kRecordSizeOlder == 88));

// Message, icon, tip and balloon (23) when adding; message, icon and tip (7) when changing.
constexpr UINT kFlagsOnAdd = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
constexpr UINT kFlagsOnChange = NIF_MESSAGE | NIF_ICON | NIF_TIP;
static_assert(kFlagsOnAdd == 23 && kFlagsOnChange == 7);

const char* nameOfMessage(DWORD message) {
    switch (message) {
    case NIM_ADD:
        return "NIM_ADD";
    case NIM_MODIFY:
        return "NIM_MODIFY";
    case NIM_DELETE:
        return "NIM_DELETE";
    case NIM_SETVERSION:
        return "NIM_SETVERSION";
    default:
        return "message";
    }
}

} // namespace

TrayIcon::Shell TrayIcon::systemShell() {
    Shell shell;
    shell.notifyIcon = [](DWORD message, NOTIFYICONDATAA* record) {
        // shell32 (with shlwapi and shcore, which it needs) is loaded at the first call rather
        // than with the program: the icon is added once the window shows, and nothing else of
        // ours needs the shell. Without it, every call fails as a refusal does.
        static const auto notifyIcon = []() -> decltype(&Shell_NotifyIconA) {
            const HMODULE library = LoadLibraryW(L"shell32.dll");
            if (library == nullptr) {
                return nullptr;
            }
            return reinterpret_cast<decltype(&Shell_NotifyIconA)>(
                reinterpret_cast<void (*)()>(GetProcAddress(library, "Shell_NotifyIconA")));
        }();
        return notifyIcon != nullptr ? notifyIcon(message, record) : FALSE;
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
    mainIconCopy_ = CopyIcon(application_.mainIcon());
    current_ = mainIconCopy_;

    create(instance, {.name = kClassName}, {.style = WS_POPUP});

    // Before the icon is added: a failure here leaves no icon behind.
    if (SetTimer(handle(), kAnimationTimer,
                 static_cast<UINT>(TrayAnimation::kFrameInterval.count()), nullptr) == 0) {
        throw WindowError("the tray icon's timer could not be started: " +
                          systemErrorText(GetLastError()));
    }
    host_ = shell_.findTrayHost();
    add();
    application_.setHook([this](UINT message, WPARAM wParam, LPARAM) {
        return seeApplicationMessage(message, wParam);
    });
}

TrayIcon::~TrayIcon() {
    application_.setHook({});
    KillTimer(handle(), kAnimationTimer);
    remove();
    for (HICON picture : pictures_) {
        DestroyIcon(picture);
    }
    DestroyIcon(mainIconCopy_);
}

// Only a successful read is stored: 4 is kept as false and 6 as true. A failed read answers false
// for this call alone, so the record size can change later, once a read succeeds.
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
    record.hWnd = handle();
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
    notify(NIM_ADD, record);
    if (version5) {
        notify(NIM_SETVERSION, record);
    }
}

void TrayIcon::modify() {
    NOTIFYICONDATAA record = recordFor(shellIsVersion5OrLater());
    record.uFlags = kFlagsOnChange;
    record.uCallbackMessage = kCallbackMessage;
    record.hIcon = current_;
    notify(NIM_MODIFY, record);
}

void TrayIcon::remove() {
    NOTIFYICONDATAA record = recordFor(shellIsVersion5OrLater());
    notify(NIM_DELETE, record);
}

void TrayIcon::notify(DWORD message, NOTIFYICONDATAA& record) {
    if (shell_.notifyIcon(message, &record) != FALSE) {
        shellFailing_ = false;
        return;
    }
    if (!shellFailing_) {
        shellFailing_ = true;
        reportToDebugOutput(std::string("the notification area refused the icon's ") +
                            nameOfMessage(message));
    }
}

void TrayIcon::step() {
    // The animation's pictures are made for its first step, not with the icon, which shows the
    // main icon until then.
    if (pictures_.empty()) {
        for (const PixelPicture& picture : trayFrames()) {
            pictures_.push_back(iconOfPicture(picture));
        }
    }
    current_ = pictures_[static_cast<std::size_t>(animation_.advance())];
    // A new host window means the taskbar was started anew and knows nothing of our icon.
    const HWND host = shell_.findTrayHost();
    if (host != host_) {
        host_ = host;
        // A new taskbar does not know the icon, and an old one may be gone: whether the
        // removal succeeds tells nothing.
        NOTIFYICONDATAA record = recordFor(shellIsVersion5OrLater());
        shell_.notifyIcon(NIM_DELETE, &record);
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

LRESULT TrayIcon::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kAnimationTimer) {
        step();
        return 0;
    }
    if (message == kCallbackMessage) {
        if (LOWORD(lParam) == WM_LBUTTONDBLCLK && !shown_) {
            shown_ = true;
            ShowWindow(application_.handle(), SW_SHOW);
            application_.restore();
        }
        return 0;
    }
    return ProgramWindow::handleMessage(message, wParam, lParam);
}

} // namespace tumblin::win32
