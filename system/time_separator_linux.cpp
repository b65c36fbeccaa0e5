#include "time_separator.hpp"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace tumblin {

std::string timeSeparator() {
    // A locale object of our own: the process-wide locale may not have been set from the
    // environment, and changing it would touch every other thread.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return ":";
    }
    std::string separator = timeSeparatorOfFormat(nl_langinfo_l(T_FMT, locale));
    freelocale(locale);
    return separator;
}

} // namespace tumblin
