// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"

#include <windows.h>

namespace tumblin {

TimeOfDay localTimeOfDay() {
    // The system's own reading of the local time, which follows a change of the clock, of the
    // time zone and of daylight-saving time at once.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

} // namespace tumblin
