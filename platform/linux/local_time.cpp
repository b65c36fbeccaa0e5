// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"

#include <ctime>

namespace tumblin {

TimeOfDay localTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // localtime_r, unlike localtime, does not promise to re-read TZ; tzset makes a changed
    // time zone count at once.
    tzset();
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(now.tv_nsec / 1'000'000)};
}

} // namespace tumblin
