// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/application_title_rule.hpp"

namespace tumblin {

namespace {
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// Whether a character of `text` begins at `index` and takes two UTF-16 units.
bool pairAt(const std::u16string& text, std::size_t index) {
    return isHighSurrogate(text[index]) && index + 1 < text.size() &&
           isLowSurrogate(text[index + 1]);
}

// In UTF-8 and UTF-16 alike a unit that equals "/" or "." is that character and never part of
// another, so the rule may look at units.
template <typename Char> std::basic_string_view<Char> fileStem(std::basic_string_view<Char> path) {
    std::basic_string_view<Char> name = path;
    if (const auto slash = name.rfind(Char('/')); slash != name.npos) {
        name.remove_prefix(slash + 1);
    }
    if (const auto dot = name.find(Char('.')); dot != name.npos) {
        name = name.substr(0, dot);
    }
    return name;
}
} // namespace

std::string_view applicationFileStem(std::string_view executablePath) {
    return fileStem(executablePath);
}

std::u16string_view applicationFileStem(std::u16string_view executablePath) {
    return fileStem(executablePath);
}

std::u16string applicationTitleOf(std::u16string name, const LowerCase& lowerCase) {
    if (name.empty()) {
        return name;
    }
    // The first character stays as it is, also when it takes two UTF-16 units.
    const std::size_t firstLength = pairAt(name, 0) ? 2 : 1;
    std::u16string title =
        name.substr(0, firstLength) + lowerCase(std::u16string_view(name).substr(firstLength));
    if (title.size() > kMaxApplicationTitleLength) {
        const std::size_t last = kMaxApplicationTitleLength - 1;
        title.resize(pairAt(title, last) ? last : kMaxApplicationTitleLength);
    }
    return title;
}

} // namespace tumblin
