#pragma once

#include <QFont>

class QRawFont;

namespace tumblin {

// The window is laid out for 96 DPI, and its fonts are given in points at that resolution.
inline constexpr int kLayoutDpi = 96;

// Makes the bitmap "MS Sans Serif" known to the application where it is installed, and keeps its
// file for the strikes that Qt's own text cannot reach. Reads the file once; later calls do
// nothing.
void loadClassicFonts();

// Whether the bitmap "MS Sans Serif" was found and loaded.
[[nodiscard]] bool bitmapSansSerifLoaded();

// The font that stands on this system for a font of the layout: "MS Sans Serif" as the bitmap
// strike whose characters have the layout font's pixel height (its cell being taller by the
// internal leading), or a sans-serif outline font of that character height where there is no such
// strike or the screen is scaled; "Times New Roman" as itself or Liberation Serif, which shares
// its metrics. Sizes are given in the layout's pixels, which Qt scales to the screen together
// with every position and size, so the layout keeps its proportions to the window font.
[[nodiscard]] QFont realisedFont(const QFont& layoutFont);

// The bitmap strike that draws `font`, if `font` is a realised "MS Sans Serif" strike; null
// otherwise. Qt's own text reaches only the smallest strike of the font file, and draws no bold
// for a bitmap font, so captions in the larger strikes or in bold are drawn from these.
[[nodiscard]] const QRawFont* bitmapStrikeFor(const QFont& font);

} // namespace tumblin
