#include "application_title.hpp"

#include <QLocale>

namespace tumblin {

namespace {
constexpr qsizetype kMaxTitleLength = 255;
}

QString applicationTitleFromPath(std::string_view executablePath) {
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
    const qsizetype firstLength = title.front().isHighSurrogate() && title.size() > 1 ? 2 : 1;
    title = title.left(firstLength) + QLocale::system().toLower(title.mid(firstLength));
    return title.left(kMaxTitleLength);
}

} // namespace tumblin
