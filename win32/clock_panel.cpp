// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/clock_panel.hpp"

#include "platform/windows/windows_text.hpp"
#include "timer/shutdown_timer.hpp"

#include <oleacc.h>

namespace tumblin::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TumblinClockPanel";

void fillRect(HDC dc, int left, int top, int right, int bottom, int colorIndex) {
    const RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, GetSysColorBrush(colorIndex));
}

// A 1-pixel frame along `r`: top and left edges in one colour, right and bottom in another.
void frame(HDC dc, RECT r, int topLeft, int bottomRight) {
    fillRect(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    fillRect(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    fillRect(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
    fillRect(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
}

} // namespace

ClockPanel::ClockPanel(HINSTANCE instance, HWND parent, RECT place, HFONT font,
                       ShutdownTimer& timer)
    : font_(font), timer_(timer), accessible_([this] { return describe(); }) {
    readSeparator();
    createChildControl(instance, kClassName, parent, 0, place);
}

void ClockPanel::readSeparator() {
    separator_ = utf8ToUtf16(faceSeparatorOf(timer_.timeSeparator()));
}

void ClockPanel::settingsChanged() {
    readSeparator();
    laidOut_ = false;
    InvalidateRect(handle(), nullptr, FALSE);
}

std::wstring ClockPanel::hourAndMinute() const {
    const ShownTime& shown = timer_.shownTime();
    std::wstring text{static_cast<wchar_t>(L'0' + shown.hour / 10),
                      static_cast<wchar_t>(L'0' + shown.hour % 10)};
    text.append(separator_.begin(), separator_.end());
    text.push_back(static_cast<wchar_t>(L'0' + shown.minute / 10));
    text.push_back(static_cast<wchar_t>(L'0' + shown.minute % 10));
    return text;
}

AccessibleDescription ClockPanel::describe() const {
    AccessibleDescription description;
    description.name = hourAndMinute();
    description.value = description.name;
    description.role = ROLE_SYSTEM_STATICTEXT;
    description.state = STATE_SYSTEM_READONLY;
    return description;
}

void ClockPanel::announceMinute() {
    const ShownTime& shown = timer_.shownTime();
    if (shown.hour == announcedHour_ && shown.minute == announcedMinute_) {
        return;
    }
    const bool first = announcedHour_ < 0;
    announcedHour_ = shown.hour;
    announcedMinute_ = shown.minute;
    // The first time shown is no change a reader was told of.
    if (!first) {
        accessible_.nameChanged(handle());
        accessible_.valueChanged(handle());
    }
}

void ClockPanel::layOutCells(HDC dc) {
    const wchar_t sample = kFaceCellSample;
    GetTextExtentPoint32W(dc, &sample, 1, &cellSize_);
    RECT client;
    GetClientRect(handle(), &client);
    const FaceCellPlace origin = facePlaceOfCell(
        client.right - client.left, client.bottom - client.top, {cellSize_.cx, cellSize_.cy}, 0);
    blockOrigin_ = {client.left + origin.left, client.top + origin.top};
    laidOut_ = true;
}

void ClockPanel::drawFrames(HDC dc) const {
    RECT client;
    GetClientRect(handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // Outer frame sunken, inner frame raised.
    frame(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    InflateRect(&client, -kFaceFrameWidth, -kFaceFrameWidth);
    frame(dc, client, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
}

void ClockPanel::drawCells(HDC dc, int first, int last) const {
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    for (int cell = first; cell <= last; ++cell) {
        const int left = blockOrigin_.x + cell * cellSize_.cx;
        const int top = blockOrigin_.y;
        fillRect(dc, left, top, left + cellSize_.cx, top + cellSize_.cy, COLOR_BTNFACE);
        const int glyph = glyphOfCell(timer_.shownTime(), cell);
        const wchar_t digit = static_cast<wchar_t>(L'0' + glyph);
        const bool separator = glyph == kSeparatorGlyph;
        const wchar_t* text =
            separator ? reinterpret_cast<const wchar_t*>(separator_.c_str()) : &digit;
        const int length = separator ? static_cast<int>(separator_.size()) : 1;
        SIZE extent{};
        GetTextExtentPoint32W(dc, text, length, &extent);
        // Centred in its cell, not clipped to it.
        TextOutW(dc, left + (cellSize_.cx - extent.cx) / 2, top + (cellSize_.cy - extent.cy) / 2,
                 text, length);
    }
    SelectObject(dc, oldFont);
}

void ClockPanel::paint() {
    // A paint shows the time as it is now; when that differs from what the face showed, all of
    // the face is drawn anew, not only the part the system asked for.
    const ShownTime before = timer_.shownTime();
    timer_.showTimeNow();
    if (!(timer_.shownTime() == before)) {
        InvalidateRect(handle(), nullptr, FALSE);
    }
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(handle(), &paintStruct);
    if (!laidOut_) {
        const HGDIOBJ oldFont = SelectObject(dc, font_);
        layOutCells(dc);
        SelectObject(dc, oldFont);
    }
    drawFrames(dc);
    drawCells(dc, 0, kClockCellCount - 1);
    EndPaint(handle(), &paintStruct);
    announceMinute();
}

void ClockPanel::redraw(FaceRedraw redraw) {
    if (redraw == FaceRedraw::None) {
        return;
    }
    if (redraw == FaceRedraw::AllCells || !laidOut_) {
        // The full paint takes the time itself, at once.
        RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return;
    }
    const HDC dc = GetDC(handle());
    if (redraw == FaceRedraw::MinuteCells || redraw == FaceRedraw::MinuteAndSecondCells) {
        drawCells(dc, kFirstMinuteCell, kFirstMinuteCell + 1);
    }
    if (redraw == FaceRedraw::SecondCells || redraw == FaceRedraw::MinuteAndSecondCells) {
        drawCells(dc, kFirstSecondCell, kFirstSecondCell + 1);
    }
    ReleaseDC(handle(), dc);
    if (redraw != FaceRedraw::SecondCells) {
        announceMinute();
    }
}

LRESULT ClockPanel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        // The paint fills the background itself.
        return 1;
    case WM_GETOBJECT:
        if (const LRESULT object = accessible_.answer(handle(), wParam, lParam); object != 0) {
            return object;
        }
        break;
    default:
        break;
    }
    return ProgramWindow::handleMessage(message, wParam, lParam);
}

} // namespace tumblin::win32
