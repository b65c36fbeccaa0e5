// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/native_caret.hpp"

#include "x11/qt_xcb_connection.hpp"
#include "x11/xcb_images.hpp"

#include <QBackingStore>
#include <QEvent>
#include <QPaintDevice>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <xcb/xcb.h>

namespace tumblin {

// Blinks a caret without repainting the field. take() keeps the freshly painted pixels of each
// caret state twice, as a client image and a server pixmap; once knows() finds both usable, draw()
// copies one to the window and into Qt's backing image. The looks fit one window, image, format
// and position, so take() drops both when any of these changes. On an exposure, announceExposed()
// has Qt's server copy catch up with the blinks.
std::unique_ptr<NativeCaret> NativeCaret::create() {
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr || !serverTakesImagesOf(xcb_get_setup(connection), 24)) {
        return nullptr;
    }
    return std::unique_ptr<NativeCaret>(new NativeCaret(connection));
}

NativeCaret::NativeCaret(xcb_connection_t* connection)
    : connection_(connection), exposures_([this](const QRegion& exposed, QBackingStore& store) {
          announceExposed(exposed, store);
      }) {}

NativeCaret::~NativeCaret() {
    forget();
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
    }
    // xcb only queues the requests above; the flush sends them. The connection stays open, since
    // Qt uses it too.
    xcb_flush(connection_);
}

void NativeCaret::release(Look& look) {
    if (look.pixmap != 0) {
        xcb_free_pixmap(connection_, look.pixmap);
    }
    look = Look{};
}

// Emptying fieldArea_ makes the next take() see a changed area, as it accepts no empty one. The
// window and its GC are kept for reuse.
void NativeCaret::forget() {
    for (Look& look : looks_) {
        release(look);
    }
    fieldArea_ = QRect();
}

QImage* NativeCaret::backingImage(const QWidget& top) {
    QBackingStore* store = top.backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    // The window's own pixels, on the xcb platform an image Qt keeps for the window's lifetime.
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* backing = static_cast<QImage*>(device);
    // An opaque window, whose 32-bit pixels a 24-bit X window takes as they are (Qt keeps them
    // premultiplied, all opaque), and a whole number of device pixels to a pixel.
    const qreal ratio = backing->devicePixelRatio();
    const bool opaque = !top.testAttribute(Qt::WA_TranslucentBackground) &&
                        (backing->format() == QImage::Format_RGB32 ||
                         backing->format() == QImage::Format_ARGB32_Premultiplied);
    // A ratio of 1.5 truncates to 1 and is refused; 2.0 passes.
    if (!opaque || ratio < 1 || ratio != static_cast<int>(ratio)) {
        return nullptr;
    }
    return backing;
}

bool NativeCaret::take(const QWidget& field, const QRect& area, bool shown) {
    QWidget* top = field.window();
    QImage* backing = backingImage(*top);
    const auto window = static_cast<std::uint32_t>(top->internalWinId());
    if (backing == nullptr || window == 0 || area.isEmpty()) {
        forget();
        return false;
    }
    const int scale = static_cast<int>(backing->devicePixelRatio());
    const QPoint offset = field.mapTo(top, QPoint(0, 0));
    // At scale 2, a field at (10, 20) with an area at (3, 2) of 1x15 gives a target at (26, 44) of
    // 2x30 device pixels.
    const QRect target((offset + area.topLeft()) * scale, area.size() * scale);
    // draw() writes rows into the image without bounds checks, so the target must lie wholly
    // inside it.
    if (!backing->rect().contains(target)) {
        forget();
        return false;
    }
    if (window != window_) {
        if (gc_ != 0) {
            xcb_free_gc(connection_, gc_);
        }
        window_ = window;
        gc_ = xcb_generate_id(connection_);
        // No GraphicsExpose or NoExpose event for each copy.
        const std::uint32_t noExposures = 0;
        xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        forget();
    }
    // Both looks must come from the same place: if anything changed, the other look goes too, and
    // knows() stays false until both states have been taken again.
    if (area != fieldArea_ || offset != fieldOffset_ || backing != backing_ ||
        backing->format() != format_ || target != target_) {
        forget();
    }
    exposures_.watch(top);
    backing_ = backing;
    format_ = backing->format();
    fieldArea_ = area;
    fieldOffset_ = offset;
    target_ = target;
    Look& look = looks_[shown ? 1 : 0];
    // Frees the pixmap of this state's previous look, which would otherwise stay on the server.
    release(look);
    look.image = backing->copy(target);
    look.pixmap = uploadPixmap(connection_, window_, 24, look.image);
    return true;
}

bool NativeCaret::knows(const QWidget& field) const {
    if (looks_[0].pixmap == 0 || looks_[1].pixmap == 0) {
        return false;
    }
    const QWidget* top = field.window();
    QBackingStore* store = top->backingStore();
    // The order matters: backing_ may point to an image Qt has since replaced, so it is
    // dereferenced only after it matches the current device.
    return store != nullptr && store->paintDevice() == backing_ &&
           static_cast<std::uint32_t>(top->internalWinId()) == window_ &&
           field.mapTo(top, QPoint(0, 0)) == fieldOffset_ && backing_->rect().contains(target_);
}

void NativeCaret::draw(bool shown) {
    const Look& look = looks_[shown ? 1 : 0];
    xcb_copy_area(connection_, look.pixmap, window_, gc_, 0, 0,
                  static_cast<std::int16_t>(target_.x()), static_cast<std::int16_t>(target_.y()),
                  static_cast<std::uint16_t>(target_.width()),
                  static_cast<std::uint16_t>(target_.height()));
    xcb_flush(connection_);
    // Row by row from the first row's address: scanLine() would check for sharing each time.
    const auto rowBytes = static_cast<std::size_t>(target_.width()) * sizeof(QRgb);
    const auto stride = static_cast<std::size_t>(backing_->bytesPerLine());
    const auto lookStride = static_cast<std::size_t>(look.image.bytesPerLine());
    // For a target at (26, 44) and a stride of 800 bytes, the first row starts at 44 * 800 + 26 *
    // 4 = 35304.
    uchar* row = backing_->bits() + static_cast<std::size_t>(target_.y()) * stride +
                 static_cast<std::size_t>(target_.x()) * sizeof(QRgb);
    const uchar* source = look.image.constBits();
    for (int y = 0; y < target_.height(); ++y, row += stride, source += lookStride) {
        std::memcpy(row, source, rowBytes);
    }
}

void NativeCaret::announceExposed(const QRegion& exposed, QBackingStore& store) const {
    // draw() needs both looks, so without them no blink has bypassed Qt.
    if (looks_[0].pixmap == 0 || looks_[1].pixmap == 0) {
        return;
    }
    // Qt's copy holds the look it painted last, while the window's image has the blinks'.
    const QRegion area =
        exposed.intersected(QRect(fieldOffset_ + fieldArea_.topLeft(), fieldArea_.size()));
    // This area is in unscaled window coordinates, unlike target_.
    if (!area.isEmpty()) {
        ExposureWatch::announcePainted(store, area);
    }
}

} // namespace tumblin
