// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/clock_face.hpp"
#include "win32/accessible_control.hpp"
#include "win32/program_window.hpp"

#include <array>
#include <string>
#include <windows.h>

namespace tumblin {
class ShutdownTimer;
}

namespace tumblin::win32 {

// The clock panel: the time of day as "hh:mm:ss" in large red digits inside a sunken and a
// raised frame, a view of the shutdown timer's display memory. A paint of the panel has the
// timer take the time afresh and draws everything; redraw() draws at once, within the caller's
// tick, the cells that the tick names and no other pixel.
//
// To a screen reader (Microsoft Active Accessibility) it is a static text whose name and value
// are the time it shows, to the minute; a listening reader is told of each new minute, and of
// no second.
class ClockPanel : public ProgramWindow {
public:
    // `font` and `timer` must outlive the panel.
    ClockPanel(HINSTANCE instance, HWND parent, RECT place, HFONT font, ShutdownTimer& timer);

    void redraw(FaceRedraw redraw);

    // The regional settings changed: takes their time separator and has the whole face painted.
    void settingsChanged();

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paint();
    void layOutCells(HDC dc);
    void drawFrames(HDC dc) const;
    void drawCells(HDC dc, int first, int last) const;
    void readSeparator();
    [[nodiscard]] std::wstring hourAndMinute() const;
    [[nodiscard]] AccessibleDescription describe() const;
    // Tells a listening reader when the face shows another hour or minute than it last told.
    void announceMinute();

    HFONT font_;
    ShutdownTimer& timer_;
    std::u16string separator_;
    SIZE cellSize_{};
    POINT blockOrigin_{};
    bool laidOut_ = false;
    int announcedHour_ = -1;
    int announcedMinute_ = -1;
    AccessibleControl accessible_;
};

} // namespace tumblin::win32
