// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/classic_look.hpp"

#include "timer/window_layout.hpp"
#include "window/fonts.hpp"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace tumblin {

ClassicLook::ClassicLook() {
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(windows);
    }
    // The window's own font, as it is laid out, is the application's before any widget exists:
    // no widget is first built with the desktop theme's font only to have it replaced, and the
    // message boxes take the same family, as classic message boxes do.
    QFont windowFont(QString::fromUtf8(kWindowFont.family.data(),
                                       static_cast<qsizetype>(kWindowFont.family.size())));
    windowFont.setPixelSize(kWindowFont.characterHeight);
    windowFont.setBold(kWindowFont.bold);
    QApplication::setFont(realisedFont(windowFont));
}

} // namespace tumblin
