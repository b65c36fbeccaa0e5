// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/window_layout.hpp"

namespace tumblin {

// Names modifiers in the fixed order Ctrl, Alt, Shift, whatever their bit order, then the low
// byte. For example, 0xC05A reads "Ctrl+Alt+Z", 0x4020 reads "Ctrl+0x20", and 0 reads "0x00",
// always with two hexadecimal digits.
std::string shortcutText(unsigned code) {
    std::string text;
    if ((code & kShortcutCtrl) != 0) {
        text += "Ctrl+";
    }
    if ((code & kShortcutAlt) != 0) {
        text += "Alt+";
    }
    if ((code & kShortcutShift) != 0) {
        text += "Shift+";
    }
    const unsigned key = code & 0xFFU;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        text += static_cast<char>(key);
    } else {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        text += "0x";
        text += kDigits[key >> 4U];
        text += kDigits[key & 0xFU];
    }
    return text;
}

} // namespace tumblin
