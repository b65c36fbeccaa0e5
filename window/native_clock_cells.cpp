// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/native_clock_cells.hpp"

#include "x11/qt_xcb_connection.hpp"
#include "x11/xcb_images.hpp"

#include <QBackingStore>
#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

namespace tumblin {

std::unique_ptr<NativeClockCells> NativeClockCells::create(Renderer renderer) {
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr || !serverTakesImagesOf(xcb_get_setup(connection), 24)) {
        return nullptr;
    }
    return std::unique_ptr<NativeClockCells>(new NativeClockCells(connection, std::move(renderer)));
}

NativeClockCells::NativeClockCells(xcb_connection_t* connection, Renderer renderer)
    : connection_(connection), renderer_(std::move(renderer)),
      exposures_([this](const QRegion& exposed, QBackingStore& store) {
          announceExposed(exposed, store);
      }) {}

NativeClockCells::~NativeClockCells() {
    release();
    xcb_flush(connection_);
}

void NativeClockCells::invalidate() {
    release();
}

void NativeClockCells::release() {
    for (Picture& picture : pictures_) {
        if (picture.pixmap != 0) {
            xcb_free_pixmap(connection_, picture.pixmap);
        }
        picture = Picture{};
    }
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
        gc_ = 0;
    }
    window_ = 0;
    prepared_ = false;
    drawn_.fill(nullptr);
}

void NativeClockCells::announceExposed(const QRegion& exposed, QBackingStore& store) {
    // Only the exposed part of the panel: an announced area stays pending in Qt until a flush
    // takes it, and every paint of Qt's meanwhile would carry it.
    const QRegion area = exposed.intersected(panelArea_);
    if (!area.isEmpty()) {
        writeDrawnCells();
        // The copy of the cells is as the last paint of the whole face left it, while the
        // window's image has every tick's.
        ExposureWatch::announcePainted(store, area);
    }
}

QImage* NativeClockCells::bind(const QWidget& panel) {
    QWidget* top = panel.window();
    QBackingStore* store = top->backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    // The window's own pixels, on the xcb platform an image Qt keeps for the window's lifetime.
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* backing = static_cast<QImage*>(device);
    // An opaque window, whose 32-bit pixels a 24-bit X window takes as they are (Qt keeps them
    // premultiplied, all opaque), and a whole number of device pixels to a pixel.
    const qreal ratio = backing->devicePixelRatio();
    const int scale = static_cast<int>(ratio);
    const auto window = static_cast<std::uint32_t>(top->internalWinId());
    const bool opaque = !top->testAttribute(Qt::WA_TranslucentBackground) &&
                        (backing->format() == QImage::Format_RGB32 ||
                         backing->format() == QImage::Format_ARGB32_Premultiplied);
    if (!opaque || scale < 1 || ratio != scale || window == 0) {
        return nullptr;
    }
    const QPoint offset = panel.mapTo(top, QPoint(0, 0));
    if (window != window_ || backing->format() != format_ || scale != scale_ || offset != offset_) {
        release();
        window_ = window;
        format_ = backing->format();
        scale_ = scale;
        offset_ = offset;
        gc_ = xcb_generate_id(connection_);
        // No GraphicsExpose or NoExpose event for each copy.
        const std::uint32_t noExposures = 0;
        xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        panelArea_ = QRect(offset, panel.size());
        exposures_.watch(top);
    }
    return backing;
}

bool NativeClockCells::prepare(const QWidget& panel, int cell, const QRect& rect, int glyph,
                               int next) {
    if (bind(panel) == nullptr) {
        return false;
    }
    pictureFor(cell, rect, glyph, next, format_);
    return true;
}

bool NativeClockCells::draw(const QWidget& panel, int cell, const QRect& rect, int glyph,
                            int next) {
    QImage* backing = bind(panel);
    if (backing == nullptr) {
        return false;
    }
    const Picture* picture = pictureFor(cell, rect, glyph, next, format_);
    const QRect target((offset_ + rect.topLeft()) * scale_, rect.size() * scale_);
    if (!backing->rect().contains(target)) {
        return false;
    }
    if (cell < 0 || cell >= kMaxCells) {
        return false;
    }
    xcb_copy_area(connection_, picture->pixmap, window_, gc_, 0, 0,
                  static_cast<std::int16_t>(target.x()), static_cast<std::int16_t>(target.y()),
                  static_cast<std::uint16_t>(target.width()),
                  static_cast<std::uint16_t>(target.height()));
    drawn_[static_cast<std::size_t>(cell)] = picture;
    drawnTarget_[static_cast<std::size_t>(cell)] = target;
    return true;
}

void NativeClockCells::writeDrawnCells() {
    QWidget* top = exposures_.top();
    QBackingStore* store = top != nullptr ? top->backingStore() : nullptr;
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) {
        drawn_.fill(nullptr);
        return;
    }
    auto* backing = static_cast<QImage*>(device);
    for (std::size_t cell = 0; cell < drawn_.size(); ++cell) {
        const Picture* picture = drawn_[cell];
        const QRect& target = drawnTarget_[cell];
        drawn_[cell] = nullptr;
        if (picture == nullptr || !backing->rect().contains(target)) {
            continue;
        }
        // Row by row from the first row's address: scanLine() would check for sharing each time.
        const auto rowBytes = static_cast<std::size_t>(target.width()) * sizeof(QRgb);
        const auto stride = static_cast<std::size_t>(backing->bytesPerLine());
        const auto pictureStride = static_cast<std::size_t>(picture->image.bytesPerLine());
        uchar* row = backing->bits() + static_cast<std::size_t>(target.y()) * stride +
                     static_cast<std::size_t>(target.x()) * sizeof(QRgb);
        const uchar* source = picture->image.constBits();
        for (int y = 0; y < target.height(); ++y, row += stride, source += pictureStride) {
            std::memcpy(row, source, rowBytes);
        }
    }
}

void NativeClockCells::flush() {
    xcb_flush(connection_);
}

NativeClockCells::Picture* NativeClockCells::pictureFor(int cell, const QRect& rect, int glyph,
                                                        int next, QImage::Format format) {
    Picture& picture = pictures_[static_cast<std::size_t>(glyph * (kGlyphCount + 1) + next)];
    if (picture.pixmap != 0) {
        return &picture;
    }
    // Rendered as the panel paints it, at the window's scale, then kept on the server.
    picture.image = QImage(rect.size() * scale_, format);
    picture.image.setDevicePixelRatio(scale_);
    {
        QPainter painter(&picture.image);
        painter.translate(-rect.topLeft());
        painter.setClipRect(rect);
        renderer_(painter, cell, glyph, next);
    }
    picture.pixmap = uploadPixmap(connection_, window_, 24, picture.image);
    return &picture;
}

} // namespace tumblin
