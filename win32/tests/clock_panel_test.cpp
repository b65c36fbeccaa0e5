// SPDX-License-Identifier: GPL-3.0-or-later
// The clock panel's drawing: what each tick of the shutdown timer changes on the screen, read
// back from the panel's pixels. Runs in a Wine desktop: the panel needs a real window.

#include "tests/support/fake_shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "win32/clock_panel.hpp"
#include "win32/pictures.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace tumblin::win32 {
namespace {

// Where the main window has the panel.
constexpr LayoutRect kPanelLayout = placeInWindow(factsOf(ControlId::ClockPanel));
constexpr RECT kPanelPlace{kPanelLayout.left, kPanelLayout.top, kPanelLayout.right(),
                           kPanelLayout.bottom()};

// A GDI colour as the 0x00RRGGBB of a pixel.
std::uint32_t pixelOf(COLORREF color) {
    return (std::uint32_t{GetRValue(color)} << 16) | (std::uint32_t{GetGValue(color)} << 8) |
           GetBValue(color);
}

class ClockPanelTest : public ::testing::Test {
protected:
    ClockPanelTest()
        : font_(CreateFontW(-kClockFont.characterHeight, 0, 0, 0, kClockFont.bold ? FW_BOLD : 0,
                            FALSE, FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN,
                            L"Times New Roman")),
          timer_([this] { return now_; }, [] { return std::string(":"); }, shutdown_) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = L"ClockPanelTestParent";
        RegisterClassExW(&windowClass);
        parent_ = CreateWindowExW(WS_EX_TOPMOST, L"ClockPanelTestParent", L"", WS_POPUP, 40, 40,
                                  240, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    ~ClockPanelTest() override {
        DestroyWindow(parent_);
        DeleteObject(font_);
    }

    // The panel's pixels as the screen shows them.
    [[nodiscard]] std::vector<std::uint32_t> shown(HWND panel) const {
        RECT client;
        GetClientRect(panel, &client);
        const PixelBitmap copy = createPixelBitmap(client.right, client.bottom);
        const HDC dc = GetDC(panel);
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, copy.bitmap);
        BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        GdiFlush();
        std::vector<std::uint32_t> pixels(copy.pixels, copy.pixels + client.right * client.bottom);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(panel, dc);
        DeleteObject(copy.bitmap);
        return pixels;
    }

    // The cells, as the face lays them out, each as wide as its sample character in the font
    // and as high.
    [[nodiscard]] std::vector<RECT> cells() const {
        const HDC dc = GetDC(parent_);
        const HGDIOBJ old = SelectObject(dc, font_);
        const wchar_t sample = kFaceCellSample;
        SIZE cellSize{};
        GetTextExtentPoint32W(dc, &sample, 1, &cellSize);
        SelectObject(dc, old);
        ReleaseDC(parent_, dc);
        std::vector<RECT> result;
        for (int cell = 0; cell < kClockCellCount; ++cell) {
            const FaceCellPlace place = facePlaceOfCell(kPanelLayout.width, kPanelLayout.height,
                                                        {cellSize.cx, cellSize.cy}, cell);
            result.push_back(
                {place.left, place.top, place.left + cellSize.cx, place.top + cellSize.cy});
        }
        return result;
    }

    TimeOfDay now_{10, 20, 30, 100};
    HFONT font_;
    testing::FakeShutdownRequest shutdown_;
    ShutdownTimer timer_;
    HWND parent_ = nullptr;
};

TEST_F(ClockPanelTest, ATickChangesPixelsOnlyInTheCellsItNames) {
    ClockPanel panel(GetModuleHandleW(nullptr), parent_, kPanelPlace, font_, timer_);
    ShowWindow(parent_, SW_SHOWNA);
    UpdateWindow(parent_);
    const std::vector<RECT> cellRects = cells();
    RECT client;
    GetClientRect(panel.handle(), &client);
    const int width = client.right;

    struct Row {
        const char* name;
        TimeOfDay to;
        // The cells drawn (0-based): their pixels change, and no others.
        std::set<int> drawn;
    };
    const std::vector<Row> rows{
        {"the same second", {10, 20, 30, 600}, {}},
        {"a new second", {10, 20, 31, 0}, {6, 7}},
        {"a new minute and second", {10, 21, 32, 0}, {3, 4, 6, 7}},
        // The clock set within the hour, to the same second.
        {"only a new minute", {10, 23, 32, 0}, {3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Black over the whole panel, behind the window system's back: whatever the tick
        // draws shows as a change, even where it draws what was there before.
        const HDC dc = GetDC(panel.handle());
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(panel.handle(), dc);
        const std::vector<std::uint32_t> before = shown(panel.handle());
        now_ = row.to;
        timer_.tick([&](FaceRedraw redraw) { panel.redraw(redraw); });
        const std::vector<std::uint32_t> after = shown(panel.handle());
        ASSERT_EQ(before.size(), after.size());
        std::set<int> changedCells;
        int strays = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (before[i] == after[i]) {
                continue;
            }
            const POINT pixel{static_cast<LONG>(i % static_cast<std::size_t>(width)),
                              static_cast<LONG>(i / static_cast<std::size_t>(width))};
            int cellOfPixel = -1;
            for (int cell = 0; cell < kClockCellCount; ++cell) {
                if (PtInRect(&cellRects[static_cast<std::size_t>(cell)], pixel) != FALSE) {
                    cellOfPixel = cell;
                }
            }
            if (cellOfPixel < 0 || row.drawn.count(cellOfPixel) == 0) {
                ++strays;
            } else {
                changedCells.insert(cellOfPixel);
            }
        }
        EXPECT_EQ(strays, 0) << "pixels changed outside the cells the tick names";
        EXPECT_EQ(changedCells, row.drawn);
    }
}

TEST_F(ClockPanelTest, ANewHourDrawsTheWholeFaceAnew) {
    ClockPanel panel(GetModuleHandleW(nullptr), parent_, kPanelPlace, font_, timer_);
    ShowWindow(parent_, SW_SHOWNA);
    UpdateWindow(parent_);
    // Something else drew over the frames: only a full drawing puts them back.
    const HDC dc = GetDC(panel.handle());
    const RECT corner{0, 0, 4, 4};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(panel.handle(), dc);
    const std::vector<std::uint32_t> smudged = shown(panel.handle());

    now_ = {11, 20, 30, 0};
    timer_.tick([&](FaceRedraw redraw) { panel.redraw(redraw); });
    const std::vector<std::uint32_t> after = shown(panel.handle());
    EXPECT_NE(after[0], smudged[0]) << "the frame was not drawn anew";
    EXPECT_EQ(after[0] & 0xFFFFFFU, pixelOf(GetSysColor(COLOR_BTNSHADOW)));
}

} // namespace
} // namespace tumblin::win32
