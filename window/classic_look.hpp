#pragma once

namespace tumblin {

// The classic look for the whole application: Qt's "Windows" style, whose controls have no
// visual-style theming, and the classic fonts, the window font being the application's. Run
// once, after the application object exists and before any widget is made.
void applyClassicLook();

} // namespace tumblin
