// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/exposure_watch.hpp"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>

class QWidget;
class QWindow;
struct xcb_connection_t;

namespace tumblin {

// A text field's blinking caret drawn straight to the X server where Qt's platform is xcb. The
// field's two looks in the caret's area, with the caret and without, are taken from the window's
// backing store image as Qt painted them, and kept on the server as pixmaps; a blink then puts
// the other look in place with one CopyArea into the window and a copy of the same pixels into
// the backing store image, with no repaint, no painter and no backing-store flush.
//
// Qt's X11 backing store keeps a copy of the window's image on the server that it refreshes only
// where a paint was announced to it, and answers an Expose from that copy: when the window is
// exposed, the caret's area is announced as painted just before Qt answers, as the clock's cells
// do.
class NativeCaret {
public:
    // The caret on Qt's xcb connection, or nullptr where the platform is not xcb or the server's
    // images are not laid out as Qt's.
    static std::unique_ptr<NativeCaret> create();
    ~NativeCaret();
    NativeCaret(const NativeCaret&) = delete;
    NativeCaret& operator=(const NativeCaret&) = delete;

    // Takes the look that `field` has just been painted with in `area` (field coordinates) into
    // the window's image, with the caret (`shown`) or without. False where this window cannot be
    // drawn to this way (a backing store that is no image of an opaque window, a fractional
    // scale).
    bool take(const QWidget& field, const QRect& area, bool shown);
    // Forgets both looks: what the field shows in the caret's area may have changed.
    void forget();
    // Whether both looks of the caret's area are known, for `field` where it is now. The caller
    // forgets them whenever the area may have moved.
    [[nodiscard]] bool knows(const QWidget& field) const;
    // Puts the look with the caret (`shown`) or without into the window and sends it. Only where
    // knows() holds.
    void draw(bool shown);

private:
    struct Look {
        QImage image;
        std::uint32_t pixmap = 0;
    };

    explicit NativeCaret(xcb_connection_t* connection);
    // The window's image, where it can be drawn to this way.
    static QImage* backingImage(const QWidget& top);
    void release(Look& look);
    void announceExposed(const QRegion& exposed, QBackingStore& store) const;

    xcb_connection_t* const connection_;
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    ExposureWatch exposures_;
    QImage* backing_ = nullptr;
    QImage::Format format_ = QImage::Format_Invalid;
    // Where the looks lie: in the field, and in device pixels of the window.
    QRect fieldArea_;
    QPoint fieldOffset_;
    QRect target_;
    std::array<Look, 2> looks_;
};

} // namespace tumblin
