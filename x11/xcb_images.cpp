// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11/xcb_images.hpp"

#include <QSysInfo>
#include <xcb/xcb.h>

namespace tumblin {

// Compares the server's setup with a QImage's memory layout, then copies such an image unconverted
// into a new pixmap. The upload does not repeat the check, so callers make it first for the same
// depth.
bool serverTakesImagesOf(const xcb_setup_t* setup, std::uint8_t depth) {
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const std::uint8_t hostOrder =
        littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != hostOrder ||
        (depth == 1 && (setup->bitmap_format_bit_order != hostOrder ||
                        setup->bitmap_format_scanline_pad != 32))) {
        return false;
    }
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0;
         xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            // The depth's first listed format decides: depth 24 packed in 24 bits is refused, as
            // the image's rows hold 4 bytes a pixel.
            return it.data->bits_per_pixel == (depth == 1 ? 1 : 32) && it.data->scanline_pad == 32;
        }
    }
    return false;
}

std::uint32_t uploadPixmap(xcb_connection_t* connection, std::uint32_t drawable, std::uint8_t depth,
                           const QImage& image) {
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    // The protocol carries sizes in 16 bits, so neither side may exceed 65535.
    const auto width = static_cast<std::uint16_t>(image.width());
    const auto height = static_cast<std::uint16_t>(image.height());
    xcb_create_pixmap(connection, depth, pixmap, drawable, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, height, 0, 0, 0, depth,
                  static_cast<std::uint32_t>(image.sizeInBytes()), image.constBits());
    // Requests run in order, so the put is done before this frees its context.
    xcb_free_gc(connection, gc);
    return pixmap;
}

} // namespace tumblin
