// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/local_time.hpp"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace tumblin {

namespace {

// Where the C library takes the system's time zone from when TZ is not set.
constexpr const char* kSystemZoneFile = "/etc/localtime";

// What the system's zone file was when the C library last read it: a file put in its place (a
// new link, a new zone) has another inode or time of change.
struct ZoneFileState {
    bool known = false;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    off_t size = 0;

    bool operator==(const ZoneFileState& other) const {
        return known == other.known && present == other.present && device == other.device &&
               inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
               size == other.size;
    }
};

ZoneFileState systemZoneFile() {
    ZoneFileState state;
    state.known = true;
    struct stat file {};
    if (stat(kSystemZoneFile, &file) == 0) {
        state.present = true;
        state.device = file.st_dev;
        state.inode = file.st_ino;
        state.modified = file.st_mtim;
        state.changed = file.st_ctim;
        state.size = file.st_size;
    }
    return state;
}

// localtime_r, unlike localtime, does not promise to look at the time zone again; tzset makes a
// changed one count at once. With TZ set the C library compares it with the last value itself.
// Without TZ its tzset copies the zone file's name anew on every call, an allocation on every
// tick: it is called then only when the file changed, or TZ went away, since the last call.
void followTimeZone() {
    thread_local ZoneFileState lastRead;
    if (std::getenv("TZ") != nullptr) {
        lastRead = ZoneFileState{};
        tzset();
        return;
    }
    const ZoneFileState now = systemZoneFile();
    if (!(now == lastRead)) {
        tzset();
        lastRead = now;
    }
}

} // namespace

TimeOfDay localTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    followTimeZone();
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(now.tv_nsec / 1'000'000)};
}

} // namespace tumblin
