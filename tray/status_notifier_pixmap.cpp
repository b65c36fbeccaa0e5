// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/status_notifier_pixmap.hpp"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

namespace tumblin {

// Turns a picture into the pixel data an item's IconPixmap property carries, and gives Qt D-Bus
// the operators to write and read the pixmap and tooltip structures. A null picture yields an
// empty list, any other a list of one pixmap at the picture's own size.
StatusNotifierPixmaps statusNotifierPixmapsOf(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    // Unpremultiplied, so that each value is the colour itself with its alpha.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap{argb.width(), argb.height(), {}};
    // Four bytes a pixel, widened before multiplying so the product is not computed in int: 22 by
    // 22 gives 1936.
    pixmap.argb.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4) {
            // Fixes the byte order as A, R, G, B whatever the machine's own: 0xFF102030 is written
            // FF 10 20 30.
            qToBigEndian(row[x], out);
        }
    }
    return {pixmap};
}

// Must run before a value of these types is sent, since Qt D-Bus cannot marshal an unregistered
// type.
void registerStatusNotifierTypes() {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    // The order is the wire format, (iiay) in the introspection; the reader below must match it.
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    // The pixmaps nest through the pixmap operator above.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

} // namespace tumblin
