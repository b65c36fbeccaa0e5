// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/fonts.hpp"

namespace tumblin {

// The classic look for the whole application, from when this object is made until it is
// destroyed: Qt's "Windows" style, whose controls have no visual-style theming, and the classic
// fonts, the window font being the application's. Made once, after the application object and
// before any widget; it must be destroyed before the application object, which a local variable
// declared after it is.
class ClassicLook {
public:
    ClassicLook();

private:
    ClassicFonts fonts_;
};

} // namespace tumblin
