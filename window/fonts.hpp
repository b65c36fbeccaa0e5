// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/window_layout.hpp"

#include <QFont>
#include <memory>

class QRawFont;

namespace tumblin {

// The Designer file gives the fonts in points at kLayoutDpi.

// The classic fonts for as long as this object lives: makes the bitmap "MS Sans Serif" known to
// the application where it is installed, and keeps its strikes for the captions that Qt's own
// text cannot draw. The file is read once, when the object is made.
//
// Made after the application object and destroyed before it, so that the strikes' font engines
// go while Qt's font system still exists. When the process ends through exit() instead (as Qt's
// X11 platform does when the display goes away), no object on the stack is destroyed, and
// nothing of the fonts is left for the exit handlers to tear down. One exists at a time.
class ClassicFonts {
public:
    ClassicFonts();
    ~ClassicFonts();
    ClassicFonts(const ClassicFonts&) = delete;
    ClassicFonts& operator=(const ClassicFonts&) = delete;

    // The loaded font file and its strikes; known only to fonts.cpp.
    struct BitmapSansSerif;

private:
    std::unique_ptr<BitmapSansSerif> bitmapSansSerif_;
};

// Whether the bitmap "MS Sans Serif" was found and loaded by the ClassicFonts in use.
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
// for a bitmap font, so captions in the larger strikes or in bold are drawn from these. The
// strike belongs to the ClassicFonts in use.
[[nodiscard]] const QRawFont* bitmapStrikeFor(const QFont& font);

} // namespace tumblin
