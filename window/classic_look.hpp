#pragma once

namespace tumblin {

// The classic look for the whole application: Qt's "Windows" style, whose controls have no
// visual-style theming, and the classic fonts. Run once, after the application object exists.
void applyClassicLook();

} // namespace tumblin
