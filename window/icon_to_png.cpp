// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: writes the main icon, kept as XPM text, as a PNG file of the size that a
// desktop icon theme asks for. Usage: icon_to_png <in.xpm> <size> <out.png>
//
// The picture is pixel art: it is enlarged by nearest neighbour, never smoothed, so every
// pixel of the result has one of the picture's own colours and the edges stay sharp. A size
// that is a whole multiple of the picture's repeats each pixel as a square block; any other
// size takes, for each pixel of the result, the picture's pixel under its centre.
#include <QImage>
#include <QString>
#include <cstdio>

namespace {

QImage enlarged(const QImage& picture, int size) {
    QImage out(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        const int sourceY = (2 * y + 1) * picture.height() / (2 * size);
        for (int x = 0; x < size; ++x) {
            const int sourceX = (2 * x + 1) * picture.width() / (2 * size);
            out.setPixel(x, y, picture.pixel(sourceX, sourceY));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_to_png <in.xpm> <size> <out.png>\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "icon_to_png: cannot read %s\n", argv[1]);
        return 1;
    }
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&isNumber);
    if (!isNumber || size < icon.width() || size > 1024 || icon.width() != icon.height()) {
        std::fprintf(stderr, "icon_to_png: cannot make a square of %s pixels from %dx%d\n", argv[2],
                     icon.width(), icon.height());
        return 2;
    }
    const QImage out = enlarged(icon.convertToFormat(QImage::Format_ARGB32), size);
    if (!out.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "icon_to_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
