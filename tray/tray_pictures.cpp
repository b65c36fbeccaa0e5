#include "tray_pictures.hpp"

#include "tray_surface.xpm"

namespace tumblin {

namespace {
constexpr int wrapToSurface(int column) {
    return ((column % kSurfaceWidth) + kSurfaceWidth) % kSurfaceWidth;
}
} // namespace

QImage ballPicture(const QImage& surface, int n) {
    QImage picture(kTrayPictureSize, kTrayPictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const int offset = surfaceOffset(n);
    for (int y = 0; y < kTrayPictureSize; ++y) {
        const BallRow row = kBallMask[static_cast<std::size_t>(y)];
        for (int x = row.first; x <= row.last; ++x) {
            // The surface under column x has moved `offset` to the right since picture 0.
            const QRgb colour = surface.pixel(wrapToSurface(x - offset), y);
            picture.setPixel(x, y, qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
        }
    }
    return picture;
}

QList<QImage> trayPictures() {
    const QImage surface(tray_surface);
    QList<QImage> pictures;
    pictures.reserve(kTrayPictureCount);
    for (int n = 0; n < kTrayPictureCount; ++n) {
        pictures.append(ballPicture(surface, n));
    }
    return pictures;
}

} // namespace tumblin
