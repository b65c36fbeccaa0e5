#include "fonts.hpp"

#include <QFile>
#include <QFontDatabase>

namespace tumblin {

namespace {
// Debian's fonts-wine keeps its fonts outside fontconfig's path.
constexpr auto kMsSansSerifPath = "/usr/share/wine/fonts/ms_sans_serif.ttf";
bool msSansSerifLoaded = false;
} // namespace

void loadClassicFonts() {
    if (!msSansSerifLoaded && QFile::exists(QString::fromLatin1(kMsSansSerifPath))) {
        msSansSerifLoaded =
            QFontDatabase::addApplicationFont(QString::fromLatin1(kMsSansSerifPath)) >= 0;
    }
}

QFont classicSansSerif(int cellHeight, int characterHeight, bool bold) {
    QFont font;
    if (msSansSerifLoaded) {
        // A bitmap font is asked for by the size of its strike, which is its character cell.
        font.setFamily(QStringLiteral("MS Sans Serif"));
        font.setPixelSize(cellHeight);
    } else {
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        font.setPixelSize(characterHeight);
    }
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

} // namespace tumblin
