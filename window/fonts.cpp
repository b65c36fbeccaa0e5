// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/fonts.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <array>
#include <cmath>
#include <memory>

namespace tumblin {

namespace {

// Debian's fonts-wine keeps its fonts outside fontconfig's path.
constexpr auto kBitmapSansSerifPath = "/usr/share/wine/fonts/ms_sans_serif.ttf";
// The layout's two faces.
const QString kSansSerif =
    QString::fromUtf8(kWindowFont.family.data(), static_cast<qsizetype>(kWindowFont.family.size()));
const QString kSerif =
    QString::fromUtf8(kClockFont.family.data(), static_cast<qsizetype>(kClockFont.family.size()));
// The bitmap strikes below are those of the window's face, which the switch group shares.
static_assert(kSwitchGroupFont.family == kWindowFont.family);

// The strikes of the bitmap "MS Sans Serif": 8, 10 and 12 points at 96 DPI. A strike is asked
// for by its cell height; the character height is the cell less the internal leading.
struct Strike {
    int characterHeight;
    int cellHeight;
};
constexpr std::array kStrikes{Strike{11, 13}, Strike{13, 16}, Strike{16, 20}};

// The ClassicFonts in use: a plain pointer, so that nothing here is left to destroy at exit.
const ClassicFonts::BitmapSansSerif* fontsInUse = nullptr;

// A bitmap strike is drawn pixel for pixel, so it serves only where a pixel of the layout is one
// pixel of the screen; on a scaled screen its characters would stay small while the layout
// grows. There an outline font, which scales with the layout, takes its place.
bool bitmapStrikesFitTheScreen() {
    return fontsInUse != nullptr && qGuiApp != nullptr && qGuiApp->devicePixelRatio() == 1.0;
}

int pixelHeightOf(const QFont& layoutFont) {
    if (layoutFont.pixelSize() > 0) {
        return layoutFont.pixelSize();
    }
    return static_cast<int>(std::lround(layoutFont.pointSizeF() * kLayoutDpi / 72.0));
}

} // namespace

struct ClassicFonts::BitmapSansSerif {
    int applicationFont = -1;
    std::array<QRawFont, kStrikes.size()> strikes;
};

ClassicFonts::ClassicFonts() {
    QFile file(QString::fromLatin1(kBitmapSansSerifPath));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = file.readAll();
    auto loaded = std::make_unique<BitmapSansSerif>();
    loaded->applicationFont = QFontDatabase::addApplicationFontFromData(data);
    if (loaded->applicationFont < 0) {
        return;
    }
    for (std::size_t i = 0; i < kStrikes.size(); ++i) {
        loaded->strikes[i].loadFromData(data, kStrikes[i].cellHeight, QFont::PreferDefaultHinting);
        if (!loaded->strikes[i].isValid()) {
            QFontDatabase::removeApplicationFont(loaded->applicationFont);
            return;
        }
    }
    bitmapSansSerif_ = std::move(loaded);
    fontsInUse = bitmapSansSerif_.get();
}

ClassicFonts::~ClassicFonts() {
    if (!bitmapSansSerif_) {
        return;
    }
    if (fontsInUse == bitmapSansSerif_.get()) {
        fontsInUse = nullptr;
    }
    QFontDatabase::removeApplicationFont(bitmapSansSerif_->applicationFont);
}

bool bitmapSansSerifLoaded() {
    return fontsInUse != nullptr;
}

QFont realisedFont(const QFont& layoutFont) {
    QFont font = layoutFont;
    const int height = pixelHeightOf(layoutFont);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    if (layoutFont.family() == kSansSerif) {
        if (bitmapStrikesFitTheScreen()) {
            for (const Strike& strike : kStrikes) {
                if (strike.characterHeight == height) {
                    font.setFamilies({kSansSerif});
                    font.setPixelSize(strike.cellHeight);
                    return font;
                }
            }
        }
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    } else if (layoutFont.family() == kSerif) {
        font.setFamilies({kSerif, QStringLiteral("Liberation Serif")});
    }
    font.setPixelSize(height);
    return font;
}

const QRawFont* bitmapStrikeFor(const QFont& font) {
    if (!bitmapStrikesFitTheScreen() || font.family() != kSansSerif) {
        return nullptr;
    }
    for (std::size_t i = 0; i < kStrikes.size(); ++i) {
        if (kStrikes[i].cellHeight == font.pixelSize()) {
            return &fontsInUse->strikes[i];
        }
    }
    return nullptr;
}

} // namespace tumblin
