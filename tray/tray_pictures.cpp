// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/tray_pictures.hpp"

namespace tumblin {

QList<QImage> trayPictures() {
    QList<QImage> pictures;
    pictures.reserve(kTrayPictureCount);
    for (const PixelPicture& frame : trayFrames()) {
        // QImage's ARGB32 is one 0xAARRGGBB word per pixel, as the frame's; copied, so that the
        // image owns its pixels.
        const QImage view(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width,
                          frame.height, frame.width * 4, QImage::Format_ARGB32);
        pictures.append(view.copy());
    }
    return pictures;
}

} // namespace tumblin
