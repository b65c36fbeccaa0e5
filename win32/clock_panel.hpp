// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clock_face.hpp"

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
class ClockPanel {
public:
    // `font` and `timer` must outlive the panel.
    ClockPanel(HINSTANCE instance, HWND parent, RECT place, HFONT font, ShutdownTimer& timer);

    [[nodiscard]] HWND handle() const { return window_; }

    void redraw(FaceRedraw redraw);

    // The regional settings changed: takes their time separator and has the whole face painted.
    void settingsChanged();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void layOutCells(HDC dc);
    void drawFrames(HDC dc) const;
    void drawCells(HDC dc, int first, int last) const;
    [[nodiscard]] wchar_t characterOfCell(int cell) const;
    void readSeparator();

    HWND window_ = nullptr;
    HFONT font_;
    ShutdownTimer& timer_;
    std::u16string separator_;
    SIZE cellSize_{};
    POINT blockOrigin_{};
    bool laidOut_ = false;
};

} // namespace tumblin::win32
