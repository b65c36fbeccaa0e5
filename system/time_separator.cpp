/*
 * Finds the separator of a time format by cutting out the text between its first two conversions.
 * Composite conversions are spelled out beforehand, because the separators they stand for do not
 * appear in the format itself. Where no such text turns up, the answer is a colon.
 */
#include "time_separator.hpp"

namespace tumblin {

namespace {

// Composite conversions stand for their expansion, so "%T" yields ":" like "%H:%M:%S".
std::string_view expansionOf(char conversion) {
    switch (conversion) {
    case 'T':
        return "%H:%M:%S";
    case 'R':
        return "%H:%M";
    case 'r':
        return "%I:%M:%S %p";
    default:
        return {};
    }
}

std::string expanded(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const std::string_view expansion = expansionOf(format[i + 1]);
            if (!expansion.empty()) {
                out += expansion;
            } else {
                // Copying both characters at once keeps "%%T" a literal percent sign and a T;
                // reading on from the second '%' would expand it.
                out += format.substr(i, 2);
            }
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

std::string timeSeparatorOfFormat(std::string_view format) {
    const std::string text = expanded(format);
    std::size_t i = text.find('%');
    if (i == std::string::npos) {
        return ":";
    }
    // Skip the conversion itself along with any flags, width and E/O modifiers ("%-H", "%OH").
    i += 1;
    while (i < text.size() && (text[i] == '-' || text[i] == '_' || text[i] == '0' ||
                               text[i] == '^' || text[i] == '#' || text[i] == 'E' ||
                               text[i] == 'O' || (text[i] >= '1' && text[i] <= '9'))) {
        ++i;
    }
    if (i >= text.size()) {
        return ":";
    }
    const std::size_t begin = i + 1;
    const std::size_t end = text.find('%', begin);
    // "%H" has no second conversion and "%H%M" nothing before it; "%I.%M" has begin 2 and end 3,
    // which gives ".".
    if (end == std::string::npos || end == begin) {
        return ":";
    }
    return text.substr(begin, end - begin);
}

} // namespace tumblin
