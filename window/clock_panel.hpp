// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

namespace tumblin {

class NativeClockCells;
enum class FaceRedraw;
class ShutdownTimer;
struct ShownTime;

// The clock panel: shows the time of day as "hh:mm:ss" in large red digits inside a sunken and a
// raised frame. It is a view of the shutdown timer: it draws the timer's display memory with the
// timer's time separator. A paint of the whole panel has the timer take the time afresh and draws
// everything; redraw() draws at once the cells that a tick of the timer names. On X11 a tick's
// cells go straight to the X server as pictures kept there (NativeClockCells); elsewhere, and
// for every paint of the whole face, Qt paints them.
//
// Assistive technology reads the panel as a label whose text is the time shown, to the minute
// (ClockPanelAccessible). While a client listens, it is told of a new text when the shown minute
// changes, not at every second, so that a screen reader is not flooded.
class ClockPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClockPanel(QWidget* parent = nullptr);
    ~ClockPanel() override;

    // Shows `timer`'s face from now on; it must outlive the panel. Until then the face shows
    // zeros.
    void showFaceOf(ShutdownTimer& timer);

    // The hour and the minute that the face shows, two digits each with the separator between
    // them ("19:05"), from what the face last drew.
    [[nodiscard]] QString shownHourAndMinute() const;

    // Draws at once, within the caller's tick, the cells that the tick of the timer names.
    void redraw(FaceRedraw redraw);

    // The clock's own font: the layout's clock font (timer/window_layout.hpp), or the
    // metric-compatible Liberation Serif where that is not installed.
    [[nodiscard]] static QFont defaultFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // "hh", separator, "mm", separator, "ss": as many as the face has cells.
    static constexpr int kCellCount = 8;
    // The digits 0 to 9 and the separator.
    static constexpr int kGlyphCount = 11;

    void rememberTime();
    [[nodiscard]] const ShownTime& shown() const;
    void announceShownText();
    // Whether the separator differs from the one the face had.
    bool readSeparator();
    void prepareGlyphs();
    void layOutCells();
    [[nodiscard]] int glyphOfCell(int cell) const;
    void drawFrames(QPainter& painter) const;
    void drawCell(QPainter& painter, int cell, int glyph) const;
    // What a paint of the whole face leaves in `cell` when it shows `glyph` and the next cell
    // `next` (NativeClockCells::kNoGlyph for none), for the pictures of NativeClockCells.
    void renderCell(QPainter& painter, int cell, int glyph, int next) const;
    // Draws the two cells from `first` on through NativeClockCells; false where it cannot.
    bool drawNatively(int first);
    // The picture's second glyph for `cell` when the next cell shows `nextCellGlyph`.
    [[nodiscard]] int pictureNext(int cell, int nextCellGlyph) const;
    // Has NativeClockCells make every picture that drawNatively may take, once the face is
    // shown, so that no tick makes one.
    void preparePictures();

    // Not owned. Holds the display memory; a full paint has it take the time anew.
    ShutdownTimer* timer_ = nullptr;
    QString separatorText_;

    // Derived from the font and the separator.
    std::array<QStaticText, kGlyphCount> glyphs_;
    std::array<int, kGlyphCount> glyphWidths_{};
    // Whether a glyph's ink reaches back into the cell before its own.
    std::array<bool, kGlyphCount> reachesBack_{};
    QMargins inkOverhang_;
    QSize cellSize_;

    // Derived from the cell size and the panel's size.
    std::array<QRect, kCellCount> cells_;
    QRect block_;
    QRegion secondCells_;
    QRegion minuteCells_;
    QRegion minuteAndSecondCells_;

    // Where the platform is X11: the tick's cells kept on the X server.
    std::unique_ptr<NativeClockCells> native_;
    bool preparing_ = false;
};

} // namespace tumblin
