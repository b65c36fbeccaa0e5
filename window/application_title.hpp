// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/application_title_rule.hpp"

#include <QLocale>
#include <QString>
#include <string_view>

namespace tumblin {

// The application's title, derived from the executable's full path by applicationFileStem and
// applicationTitleOf (application_title_rule.hpp), lower-cased by the rules of `locale`. The
// path's bytes are read as the system's encoding (UTF-8), with bytes that are not valid there
// shown as replacement characters; a path needs no other conversion, since Linux has no
// separate OEM character set.
[[nodiscard]] QString applicationTitleFromPath(std::string_view executablePath,
                                               const QLocale& locale = QLocale::system());

} // namespace tumblin
