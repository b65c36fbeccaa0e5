#include "classic_look.hpp"

#include "fonts.hpp"

#include <QApplication>
#include <QStyleFactory>

namespace tumblin {

void applyClassicLook() {
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(windows);
    }
    loadClassicFonts();
}

} // namespace tumblin
