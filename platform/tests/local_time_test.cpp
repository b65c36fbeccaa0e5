// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"
#include "platform/tests/scoped_environment.hpp"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using tumblin::TimeOfDay;
using tumblin::testing::ScopedEnvironment;

constexpr std::int64_t kMsPerMinute = 60'000;

struct ZoneCase {
    // nullptr: TZ unset, the system's zone file.
    const char* tz;
    // Minutes east of UTC where the zone never changes it; nullopt: ask the C library.
    std::optional<int> fixedOffsetMinutes;
};

std::int64_t msSinceEpoch(const timespec& moment) {
    return std::int64_t{moment.tv_sec} * 1000 + moment.tv_nsec / 1'000'000;
}

// The time of day of a moment as the C library tells it for the current TZ, or, for a zone of
// fixed offset, as plain arithmetic on UTC tells it.
std::int64_t expectedMsOfDay(const timespec& moment, const ZoneCase& zone) {
    if (zone.fixedOffsetMinutes) {
        return TimeOfDay::fromMsSinceMidnight(msSinceEpoch(moment) +
                                              *zone.fixedOffsetMinutes * kMsPerMinute)
            .msSinceMidnight();
    }
    tzset();
    tm local{};
    localtime_r(&moment.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(moment.tv_nsec / 1'000'000)}
        .msSinceMidnight();
}

// The zones in turn, in one process: each reading must follow the change of TZ before it, to and
// from no TZ at all (the system's zone, which the C library reads from its file).
// POSIX zone strings need no time zone database; the named zones are taken where it exists.
TEST(LocalTimeOfDay, IsTheCLibrarysLocalTimeAndFollowsTimeZoneChanges) {
    const ZoneCase zones[] = {
        {"UTC0", 0},
        {"<+0530>-5:30", 5 * 60 + 30},
        {"<-0330>+3:30", -(3 * 60 + 30)},
        {"UTC", std::nullopt},
        {"Asia/Kolkata", 5 * 60 + 30},
        {"America/St_Johns", std::nullopt}, // -3:30, or -2:30 in summer
        {nullptr, std::nullopt},
        {"<+0530>-5:30", 5 * 60 + 30},
        {nullptr, std::nullopt},
        {nullptr, std::nullopt},
        {"UTC0", 0},
    };
    ScopedEnvironment environment;
    for (const ZoneCase& zone : zones) {
        const std::string tz = zone.tz != nullptr ? zone.tz : "(TZ unset)";
        if (zone.tz != nullptr && tz.find('/') != std::string::npos &&
            !std::filesystem::exists("/usr/share/zoneinfo/" + tz)) {
            continue;
        }
        environment.set("TZ", zone.tz);
        // The reading lies between the two moments around it; should they fall on two sides of
        // midnight there is no order to check, and the next try is a day's length away from that.
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 3) << tz;
            timespec before{};
            timespec after{};
            clock_gettime(CLOCK_REALTIME, &before);
            const TimeOfDay reading = tumblin::localTimeOfDay();
            clock_gettime(CLOCK_REALTIME, &after);
            const std::int64_t low = expectedMsOfDay(before, zone);
            const std::int64_t high = expectedMsOfDay(after, zone);
            if (low > high) {
                continue;
            }
            EXPECT_GE(reading.msSinceMidnight(), low) << tz;
            EXPECT_LE(reading.msSinceMidnight(), high) << tz;
            EXPECT_GE(reading.millisecond, 0);
            EXPECT_LT(reading.millisecond, 1000);
            break;
        }
    }
}

} // namespace
