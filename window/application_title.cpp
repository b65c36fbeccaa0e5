// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/application_title.hpp"

namespace tumblin {

QString applicationTitleFromPath(std::string_view executablePath, const QLocale& locale) {
    const std::string_view stem = applicationFileStem(executablePath);
    // The size is passed because a string_view need not end in a null.
    const QString name = QString::fromLocal8Bit(stem.data(), static_cast<qsizetype>(stem.size()));
    const std::u16string title =
        applicationTitleOf(name.toStdU16String(), [&locale](std::u16string_view text) {
            return locale
                .toLower(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())))
                .toStdU16String();
        });
    return QString::fromStdU16String(title);
}

} // namespace tumblin
