// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/classic_look.hpp"

#include "window/fonts.hpp"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace tumblin {

namespace {
// The point size of the window font in the window's layout.
constexpr int kWindowPointSize = 8;
} // namespace

ClassicLook::ClassicLook() {
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(windows);
    }
    // The window's own font, as it is laid out, is the application's before any widget exists:
    // no widget is first built with the desktop theme's font only to have it replaced, and the
    // message boxes take the same family, as classic message boxes do.
    QApplication::setFont(realisedFont(QFont(QStringLiteral("MS Sans Serif"), kWindowPointSize)));
}

} // namespace tumblin
