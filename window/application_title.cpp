#include "application_title.hpp"

namespace tumblin {

namespace {
// Whether a character of `text` begins at `index` and takes two UTF-16 units.
bool pairAt(const QString& text, qsizetype index) {
    return text.at(index).isHighSurrogate() && index + 1 < text.size() &&
           text.at(index + 1).isLowSurrogate();
}
} // namespace

QString applicationTitleFromPath(std::string_view executablePath, const QLocale& locale) {
    std::string_view name = executablePath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    QString title = QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
    if (title.isEmpty()) {
        return title;
    }
    // The first character stays as it is, also when it takes two UTF-16 units.
    const qsizetype firstLength = pairAt(title, 0) ? 2 : 1;
    title = title.left(firstLength) + locale.toLower(title.mid(firstLength));
    // Cut last, since lower-casing may lengthen a text; never between the two units of one
    // character.
    if (title.size() > kMaxApplicationTitleLength) {
        const qsizetype last = kMaxApplicationTitleLength - 1;
        title.truncate(pairAt(title, last) ? last : kMaxApplicationTitleLength);
    }
    return title;
}

} // namespace tumblin
