// SPDX-License-Identifier: GPL-3.0-or-later
// engine_facts FILE: writes the engine's timing facts that the desktop tests compute their
// expectations from to FILE, as shell assignments for a script to source, so that a change in
// the engine reaches the tests without a word changed there. The build runs it
// (tests/support/CMakeLists.txt). Exit status 1 when FILE cannot be written whole, 2 for a
// usage error.
#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/tray_animation.hpp"
#include "timer/tray_frames.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace tumblin;
    if (argc != 2) {
        std::fputs("usage: engine_facts FILE\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const int written = std::fprintf(
        file,
        "# Made by the build from the engine (tests/support/engine_facts.cpp); not to be edited.\n"
        "# Each tick starts this long after the previous one ended.\n"
        "engine_tick_ms=%lld\n"
        "# The second of the alarm minute at which an armed alarm fires.\n"
        "engine_alarm_second=%d\n"
        "# Between two pictures of the notification-area icon, and how many make a turn.\n"
        "engine_frame_ms=%lld\n"
        "engine_tray_picture_count=%d\n",
        static_cast<long long>(kTickInterval.count()), kAlarmSecond,
        static_cast<long long>(TrayAnimation::kFrameInterval.count()), kTrayPictureCount);
    // A file cut short would leave a test reading a fact as empty: it is reported instead.
    const bool closed = std::fclose(file) == 0;
    if (written <= 0 || !closed) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
