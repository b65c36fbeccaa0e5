// SPDX-License-Identifier: GPL-3.0-or-later
// engine_facts FILE: writes the engine's timing and layout facts that the desktop tests compute
// their expectations from to FILE, as shell assignments for a script to source, so that a change in
// the engine reaches the tests without a word changed there. The build runs it, or a test
// under Wine in the Windows build (tests/support/CMakeLists.txt). Exit status 1 when FILE cannot be
// written whole, 2 for a usage error.
#include "timer/alarm_clock.hpp"
#include "timer/clock_face.hpp"
#include "timer/tray_animation.hpp"
#include "timer/tray_frames.hpp"
#include "timer/window_layout.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace tumblin;
    if (argc != 2) {
        std::fputs("usage: engine_facts FILE\n", stderr);
        return 2;
    }
    // Binary, so that the Windows build writes the same lines as the Linux one: a shell reads a
    // carriage return as part of the value.
    std::FILE* file = std::fopen(argv[1], "wb");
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
    bool whole = written > 0;
    const LayoutSize client = clientSize();
    whole = whole &&
            std::fprintf(file,
                         "# The main window's outer top-left corner on the screen and the "
                         "size of its client area.\n"
                         "engine_window_position=(%d %d)\n"
                         "engine_client_size=(%d %d)\n"
                         "# Each control's left, top, width and height in the client area, "
                         "named as in the Designer file.\n",
                         kWindowPosition.x, kWindowPosition.y, client.width, client.height) > 0;
    whole = whole && std::fprintf(file,
                                  "# The clock face's frames take this much off each edge of "
                                  "its panel.\n"
                                  "engine_face_inset=%d\n",
                                  kFaceInset) > 0;
    for (const ControlFacts& control : kWindowLayout) {
        const LayoutRect place = placeInWindow(control);
        whole = whole && std::fprintf(file, "engine_place_%.*s=(%d %d %d %d)\n",
                                      static_cast<int>(control.name.size()), control.name.data(),
                                      place.left, place.top, place.width, place.height) > 0;
    }
    // A file cut short would leave a test reading a fact as empty: it is reported instead.
    const bool closed = std::fclose(file) == 0;
    if (!whole || !closed) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
