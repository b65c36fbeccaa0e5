// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/power_switch.hpp"

#include "platform/windows/windows_text.hpp"
#include "resources/glyph_off.xpm"
#include "resources/glyph_on.xpm"
#include "timer/window_layout.hpp"

#include <oleacc.h>

namespace tumblin::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TumblinPowerSwitch";

// The high bit means the key is down; the low bit, the toggle state, is masked out.
bool keyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// Both pictures have this size.
constexpr int kPictureWidth = 32;
constexpr int kPictureHeight = 48;

// A screen reader's default action, posted to the switch: the flip comes from the message loop,
// as a click's does, after the reader's call has returned (a handler may show the modal error
// box, which would keep the reader waiting until the user dismissed it).
constexpr UINT kPressMessage = WM_APP + 1;

} // namespace

PowerSwitch::PowerSwitch(HINSTANCE instance, HWND parent, RECT place,
                         std::function<void(bool)> toggled)
    : toggled_(std::move(toggled)), pictureOff_(pixelsOfXpm(glyph_off)),
      pictureOn_(pixelsOfXpm(glyph_on)), canvas_(createPixelBitmap(kPictureWidth, kPictureHeight)),
      accessible_([this] { return describe(); },
                  [this] { PostMessageW(handle(), kPressMessage, 0, 0); }) {
    createChildControl(instance, kClassName, parent, WS_TABSTOP, place);
}

PowerSwitch::~PowerSwitch() {
    DeleteObject(canvas_.bitmap);
}

void PowerSwitch::setAccessibleName(std::wstring name) {
    if (name != accessibleName_) {
        accessibleName_ = std::move(name);
        accessible_.nameChanged(handle());
    }
}

AccessibleDescription PowerSwitch::describe() const {
    AccessibleDescription description;
    description.name = accessibleName_;
    description.role = ROLE_SYSTEM_PUSHBUTTON;
    description.state = on_ ? STATE_SYSTEM_PRESSED : 0;
    description.focusable = true;
    description.defaultAction = L"Press";
    const std::u16string shortcut = utf8ToUtf16(shortcutText(kToggleShortcut));
    description.keyboardShortcut.assign(shortcut.begin(), shortcut.end());
    return description;
}

void PowerSwitch::toggle() {
    on_ = !on_;
    InvalidateRect(handle(), nullptr, FALSE);
    accessible_.stateChanged(handle());
    toggled_(on_);
}

void PowerSwitch::paint() {
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(handle(), &paintStruct);
    RECT client;
    GetClientRect(handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const PixelPicture& picture = on_ ? pictureOn_ : pictureOff_;
    // The colour of the bottom-left pixel is transparent: the background shows there.
    const std::uint32_t transparent = picture.at(0, picture.height - 1);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const std::uint32_t background =
        (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const std::uint32_t pixel = picture.at(x, y);
            canvas_.pixels[y * kPictureWidth + x] =
                pixel == transparent ? background : (pixel & 0xFFFFFFU);
        }
    }
    const int left = (client.right - kPictureWidth) / 2;
    const int top = (client.bottom - kPictureHeight) / 2;
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, canvas_.bitmap);
    BitBlt(dc, left, top, kPictureWidth, kPictureHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    if (GetFocus() == handle()) {
        const RECT focus{left, top, left + kPictureWidth, top + kPictureHeight};
        DrawFocusRect(dc, &focus);
    }
    EndPaint(handle(), &paintStruct);
}

LRESULT PowerSwitch::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle comes and goes.
        InvalidateRect(handle(), nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        // Anywhere on the switch: it takes the focus and flips in the same press. The class has
        // no double clicks, so the second press of one is a press like the first.
        SetFocus(handle());
        toggle();
        return 0;
    case kPressMessage:
        toggle();
        return 0;
    case WM_GETOBJECT:
        if (const LRESULT object = accessible_.answer(handle(), wParam, lParam); object != 0) {
            return object;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A key code beyond the low byte matches nothing.
        if (shortcutCode(static_cast<long long>(wParam), keyHeld(VK_SHIFT), keyHeld(VK_CONTROL),
                         keyHeld(VK_MENU)) == kToggleShortcut) {
            toggle();
            return 0;
        }
        break;
    default:
        break;
    }
    return ProgramWindow::handleMessage(message, wParam, lParam);
}

} // namespace tumblin::win32
