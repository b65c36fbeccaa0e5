#include "application_title_rule.hpp"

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
} // namespace

std::string_view applicationFileStem(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return name;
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
