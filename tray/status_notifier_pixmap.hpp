// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

class QDBusArgument;
class QImage;

namespace tumblin {

// One picture as a StatusNotifierItem hands it to its host over D-Bus (the signature (iiay)):
// its size, and its pixels as 32-bit ARGB values, row by row, each in network byte order
// (alpha first). The bytes are made once and shared by every copy.
struct StatusNotifierPixmap {
    qint32 width = 0;
    qint32 height = 0;
    QByteArray argb;
};

// The pictures of one icon, one per size (a(iiay)).
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The tooltip of an item ((sa(iiay)ss)): icon name, pictures, title and text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// `picture` in the host's form; an empty list for a null picture.
[[nodiscard]] StatusNotifierPixmaps statusNotifierPixmapsOf(const QImage& picture);

// Makes the three types known to Qt D-Bus; safe to call more than once.
void registerStatusNotifierTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

} // namespace tumblin

Q_DECLARE_METATYPE(tumblin::StatusNotifierPixmap)
Q_DECLARE_METATYPE(tumblin::StatusNotifierToolTip)
