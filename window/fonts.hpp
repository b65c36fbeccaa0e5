#pragma once

#include <QFont>

namespace tumblin {

// Makes the classic bitmap "MS Sans Serif" known to the application, where it is installed.
void loadClassicFonts();

// "MS Sans Serif" with a character cell of `cellHeight` pixels (13 for the window's 8-point
// text, 20 for 12 points), or a sans-serif outline font of the same character height where the
// bitmap font is missing.
[[nodiscard]] QFont classicSansSerif(int cellHeight, int characterHeight, bool bold = false);

} // namespace tumblin
