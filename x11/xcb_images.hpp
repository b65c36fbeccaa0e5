// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <cstdint>

struct xcb_connection_t;
struct xcb_setup_t;

namespace tumblin {

// Whether the X server takes images of `depth` in the layout of a QImage: 32 bits a pixel (one
// for depth 1), rows padded to 32 bits, bytes and bits in the host's order. Then a QImage's
// bits go to the server as they are (Format_RGB32 for depth 24, ARGB32_Premultiplied for 32,
// MonoLSB or Mono, by the host's order, for 1).
[[nodiscard]] bool serverTakesImagesOf(const xcb_setup_t* setup, std::uint8_t depth);

// A new pixmap of `depth` on `drawable`'s screen holding `image`, whose layout the server takes
// (serverTakesImagesOf). The caller frees it.
[[nodiscard]] std::uint32_t uploadPixmap(xcb_connection_t* connection, std::uint32_t drawable,
                                         std::uint8_t depth, const QImage& image);

} // namespace tumblin
