// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_text.hpp"

namespace tumblin {

namespace {
// U+2400 SYMBOL FOR NULL in UTF-8.
constexpr std::string_view kShownNull = "\xe2\x90\x80";
} // namespace

std::string completedErrorText(std::string_view message) {
    std::string text(message);
    // Every byte of a character beyond ASCII lies above "." in UTF-8, as its code does, so the
    // last byte decides.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    // A zero byte is a character that the box would draw as nothing, as a gap or as a glyph
    // of the font's choosing; it is shown as the symbol for null instead.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
        text.replace(at, 1, kShownNull);
        at += kShownNull.size();
    }
    return text;
}

} // namespace tumblin
