// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/error_text.hpp"

namespace tumblin {

namespace {

constexpr unsigned char kDelete = 0x7F;

// U+2400 + code for the C0 controls, U+2421 for DELETE, in UTF-8: E2 90 80+code, E2 90 A1.
void appendControlPicture(std::string& text, unsigned char control) {
    text += '\xE2';
    text += '\x90';
    text += static_cast<char>(control == kDelete ? 0xA1 : 0x80 + control);
}

} // namespace

std::string completedErrorText(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 1);
    // A control character is one byte in UTF-8, and no byte of another character is one.
    for (const char byte : message) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code == kDelete) {
            appendControlPicture(text, code);
        } else {
            text += byte;
        }
    }
    // The period follows the message's own last character, a control character included: every
    // byte of a character beyond ASCII lies above "." in UTF-8, as its code does, so the last
    // byte decides.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        text += '.';
    }
    return text;
}

} // namespace tumblin
