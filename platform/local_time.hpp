// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/time_of_day.hpp"

namespace tumblin {

// The local time of day of the system clock, read afresh at every call, so that a change of the
// clock, of the time zone or of daylight-saving time shows at the next reading.
[[nodiscard]] TimeOfDay localTimeOfDay();

} // namespace tumblin
