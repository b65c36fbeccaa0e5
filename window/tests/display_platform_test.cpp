// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/display_platform.hpp"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace tumblin;

namespace {

// One row of the table: the environment a session presents and the plugin list that must come out
// of it. A variable missing from the map is unset, which is not the same as one mapped to an empty
// value, and a row with `{}` as its last member expects no choice at all.
struct Session {
    const char* what;
    std::map<std::string, QByteArray> environment;
    std::optional<QByteArray> expected;
};

std::optional<QByteArray> run(const std::map<std::string, QByteArray>& environment) {
    // The lookup reads the row's map instead of the process environment, so the result does not
    // depend on the desktop that runs the test.
    return chosenDisplayPlatform([&](const char* name) -> std::optional<QByteArray> {
        const auto found = environment.find(name);
        // Unset must stay distinct from empty: a row with `{"DISPLAY", ""}` hands over an empty
        // array here, not nullopt.
        if (found == environment.end()) {
            return std::nullopt;
        }
        return found->second;
    });
}

} // namespace

TEST(DisplayPlatform, FollowsTheSession) {
    const Session sessions[] = {
        {"X11 session: Qt's own choice", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {}},
        {"no display named at all", {}, {}},
        {"Wayland with Xwayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
         "xcb;wayland"},
        {"Wayland without an X server", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
        {"Wayland named only by the session type, with Xwayland",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}},
         "xcb;wayland"},
        {"Wayland named only by the session type", {{"XDG_SESSION_TYPE", "wayland"}}, "wayland"},
        {"an empty DISPLAY names no X server",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
         "wayland"},
        {"an empty WAYLAND_DISPLAY in an X11 session",
         {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}},
         {}},
        {"the user's plugin on Wayland",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
         {}},
        {"the user's plugin on Xwayland",
         {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}},
         {}},
        {"an empty QT_QPA_PLATFORM chooses nothing",
         {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}},
         "xcb;wayland"},
    };
    for (const Session& session : sessions) {
        // EXPECT_EQ lets the loop go on after a failure, and `what` tells which row failed.
        EXPECT_EQ(run(session.environment), session.expected) << session.what;
    }
}
