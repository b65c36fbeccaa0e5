// SPDX-License-Identifier: GPL-3.0-or-later
// Started by the services' tests as a program of its own, under the name and with the start-up
// information each test chooses: prints what the services read at its start.
#include "platform/executable_path.hpp"
#include "platform/launch_show_state.hpp"
#include "platform/windows/windows_application_title.hpp"
#include "platform/windows/windows_text.hpp"

#include <cstdio>

namespace {

const char* nameOf(tumblin::LaunchShowState state) {
    switch (state) {
    case tumblin::LaunchShowState::normal:
        return "normal";
    case tumblin::LaunchShowState::minimised:
        return "minimised";
    case tumblin::LaunchShowState::maximised:
        return "maximised";
    }
    return "?";
}

} // namespace

int main() {
    std::printf("show %s\n", nameOf(tumblin::launchShowState()));
    std::printf("path %s\n", tumblin::executablePath().c_str());
    std::printf("title %s\n", tumblin::utf16ToUtf8(tumblin::applicationTitle()).c_str());
    return 0;
}
