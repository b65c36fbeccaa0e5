// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/time_format_separator.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tumblin {

namespace {

constexpr std::string_view kDefaultSeparator = ":";
constexpr std::string_view kDefaultTwelveHourFormat = "%I:%M:%S %p";

// A format cut into its pieces: a run of literal text, or one conversion named by its letter.
struct FormatPiece {
    char conversion = '\0'; // '\0' for literal text
    std::string text;
};

bool isFlagWidthOrModifier(char c) {
    return c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O' ||
           (c >= '1' && c <= '9');
}

void appendLiteral(std::vector<FormatPiece>& pieces, std::string_view text) {
    if (pieces.empty() || pieces.back().conversion != '\0') {
        pieces.push_back({});
    }
    pieces.back().text += text;
}

// Cuts `format` into pieces, with the composite conversions %T, %R and %r replaced by their
// pieces, so that "%T" reads like "%H:%M:%S". "%%" is the literal "%".
void appendPieces(std::vector<FormatPiece>& pieces, std::string_view format,
                  std::string_view twelveHourFormat) {
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            const std::size_t next = std::min(format.find('%', i), format.size());
            appendLiteral(pieces, format.substr(i, next - i));
            i = next;
            continue;
        }
        std::size_t letter = i + 1;
        while (letter < format.size() && isFlagWidthOrModifier(format[letter])) {
            ++letter;
        }
        if (letter >= format.size()) {
            // A conversion cut off by the end of the format is no conversion at all.
            appendLiteral(pieces, format.substr(i));
            return;
        }
        switch (const char conversion = format[letter]) {
        case '%':
            appendLiteral(pieces, "%");
            break;
        case 'T':
            appendPieces(pieces, "%H:%M:%S", {});
            break;
        case 'R':
            appendPieces(pieces, "%H:%M", {});
            break;
        case 'r':
            // The twelve-hour format itself may say %r: that is the C library's own default.
            appendPieces(pieces,
                         twelveHourFormat.empty() ? kDefaultTwelveHourFormat : twelveHourFormat,
                         kDefaultTwelveHourFormat);
            break;
        default:
            pieces.push_back({conversion, {}});
            break;
        }
        i = letter + 1;
    }
}

bool isHour(char conversion) {
    return conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l';
}

// The one code point that `text` holds as well-formed UTF-8; nullopt for anything else.
std::optional<char32_t> singleCodePoint(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() != length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and values past Unicode's end are not characters.
    constexpr std::array<char32_t, 5> smallestOfLength{0, 0, 0x80, 0x800, 0x10000};
    if (value < smallestOfLength[length] || (value >= 0xD800 && value <= 0xDFFF) ||
        value > 0x10FFFF) {
        return std::nullopt;
    }
    return value;
}

// The punctuation a time of day may be written with: ASCII's, Latin-1's, the general
// punctuation block, and the CJK and full-width forms of stops, colons and dots. Letters,
// digits, spaces and symbols are no separators.
bool isPunctuation(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr std::array kPunctuation{
        Range{U'!', U'#'},           Range{U'%', U'*'},           Range{U',', U'/'},
        Range{U':', U';'},           Range{U'?', U'@'},           Range{U'[', U']'},
        Range{U'_', U'_'},           Range{U'{', U'{'},           Range{U'}', U'}'},
        Range{U'\u00A1', U'\u00A1'}, Range{U'\u00A7', U'\u00A7'}, Range{U'\u00AB', U'\u00AB'},
        Range{U'\u00B6', U'\u00B7'}, Range{U'\u00BB', U'\u00BB'}, Range{U'\u00BF', U'\u00BF'},
        Range{U'\u2010', U'\u2027'}, Range{U'\u2030', U'\u205E'}, Range{U'\u3001', U'\u3003'},
        Range{U'\u30FB', U'\u30FB'}, Range{U'\uFF0C', U'\uFF0F'}, Range{U'\uFF1A', U'\uFF1B'},
        Range{U'\uFF61', U'\uFF65'},
    };
    for (const Range& range : kPunctuation) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string timeSeparatorOfFormat(std::string_view format, std::string_view twelveHourFormat) {
    std::vector<FormatPiece> pieces;
    appendPieces(pieces, format, twelveHourFormat);
    for (std::size_t i = 0; i + 2 < pieces.size(); ++i) {
        if (!isHour(pieces[i].conversion)) {
            continue;
        }
        // The first hour decides, whatever follows it.
        const FormatPiece& between = pieces[i + 1];
        const std::optional<char32_t> separator = singleCodePoint(between.text);
        if (between.conversion == '\0' && pieces[i + 2].conversion == 'M' && separator &&
            isPunctuation(*separator)) {
            return between.text;
        }
        break;
    }
    return std::string(kDefaultSeparator);
}

} // namespace tumblin
