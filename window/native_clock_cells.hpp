// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/exposure_watch.hpp"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QWidget;
class QWindow;
struct xcb_connection_t;

namespace tumblin {

// The clock's cells drawn straight to the X server where Qt's platform is xcb: each picture a
// tick can put into a cell is rendered once, by the panel's own painting, and kept on the server
// as a pixmap; a tick then draws a cell with one CopyArea, with no repaint, no painter and no
// backing-store flush. The same pixels go into the window's backing store image before Qt
// next reads it or the panel paints over it (writeDrawnCells), so that whatever Qt takes from
// it for the screen shows them too.
//
// Qt's X11 backing store (without shared memory, as the program connects) keeps a copy of that
// image on the server, refreshed only where a paint was announced to it, and answers an Expose
// (a window that covered this one went away, the window was mapped again, its desktop came
// back) from that copy without painting. Announcing each tick's cells would cost the tick half
// as much again; instead, when the window is exposed, the exposed part of the panel is
// announced as painted just before Qt answers, so that the copy takes the cells then.
//
// A cell's pixels depend on its own character and, where the next cell's character reaches back
// into it, on that one too: a picture is kept for each such pair that a tick meets.
class NativeClockCells {
public:
    // Paints, clipped to `cell`'s rectangle (in panel coordinates), what a paint of the whole
    // face leaves there when `cell` shows glyph `glyph` and the next cell `next` (kNoGlyph when
    // there is none, or its ink stays in its own cell).
    using Renderer = std::function<void(QPainter& painter, int cell, int glyph, int next)>;
    static constexpr int kGlyphCount = 11;
    static constexpr int kNoGlyph = kGlyphCount;

    // The cells on Qt's xcb connection, or nullptr where the platform is not xcb or the server's
    // images are not laid out as Qt's.
    static std::unique_ptr<NativeClockCells> create(Renderer renderer);
    ~NativeClockCells();
    NativeClockCells(const NativeClockCells&) = delete;
    NativeClockCells& operator=(const NativeClockCells&) = delete;

    // Forgets every picture: the glyphs, the colours or the cells' places changed.
    void invalidate();

    // Draws `cell` of `panel` (at `rect` in panel coordinates) showing `glyph` followed by
    // `next`. False where this window cannot be drawn to this way (a backing store that is no
    // image of an opaque window, a fractional scale): the caller repaints instead.
    bool draw(const QWidget& panel, int cell, const QRect& rect, int glyph, int next);
    // Makes the picture that draw() takes for `glyph` followed by `next` in `cell`, unless it
    // exists; false where draw() could not draw to this window.
    bool prepare(const QWidget& panel, int cell, const QRect& rect, int glyph, int next);
    // Whether every picture a tick may need was made (markPrepared) since the pictures were last
    // forgotten.
    [[nodiscard]] bool prepared() const { return prepared_; }
    void markPrepared() { prepared_ = true; }
    // Sends what the draws asked for.
    void flush();
    // Writes the cells drawn since into the window's image. A draw puts its picture on the
    // server only: the image is read when the window is exposed (Qt answers from it) and is
    // written over where the panel is painted, so it is brought up to date then, not by every
    // tick.
    void writeDrawnCells();

private:
    struct Picture {
        QImage image;
        std::uint32_t pixmap = 0;
    };

    NativeClockCells(xcb_connection_t* connection, Renderer renderer);
    // The window's image where it can be drawn to this way, the pictures made for it.
    QImage* bind(const QWidget& panel);
    Picture* pictureFor(int cell, const QRect& rect, int glyph, int next, QImage::Format format);
    void release();
    void announceExposed(const QRegion& exposed, QBackingStore& store);

    xcb_connection_t* const connection_;
    const Renderer renderer_;
    // What the pictures were made for.
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    QImage::Format format_ = QImage::Format_Invalid;
    int scale_ = 0;
    QPoint offset_;
    // The window watched for its exposures, and the panel's place in it: the cells drawn here lie
    // there, and the rest of it, as Qt painted it, is already in the window's image.
    ExposureWatch exposures_;
    QRect panelArea_;
    std::array<Picture, kGlyphCount*(kGlyphCount + 1)> pictures_;
    // The cells drawn but not yet written into the window's image: each one's picture and its
    // place there, in device pixels.
    static constexpr int kMaxCells = 8;
    std::array<const Picture*, kMaxCells> drawn_{};
    std::array<QRect, kMaxCells> drawnTarget_{};
    bool prepared_ = false;
};

} // namespace tumblin
