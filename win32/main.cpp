// SPDX-License-Identifier: GPL-3.0-or-later
// tumblin.exe: the shutdown timer's Windows program.

#include "platform/launch_show_state.hpp"
#include "platform/local_time.hpp"
#include "platform/system_shutdown.hpp"
#include "platform/time_separator.hpp"
#include "platform/windows/windows_application_title.hpp"
#include "timer/shutdown_timer.hpp"
#include "win32/application_window.hpp"
#include "win32/main_window.hpp"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
    using namespace tumblin;
    // The show state is read from the start-up information; the command line is not read.
    win32::ApplicationWindow application(instance, applicationTitle(),
                                         LoadIconA(instance, "MAINICON"));
    const std::unique_ptr<ShutdownRequest> shutdown = makeSystemShutdownRequest();
    ShutdownTimer timer(&localTimeOfDay, &timeSeparator, *shutdown);
    win32::MainWindow window(instance, application, timer);
    window.show(launchShowState());

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!window.preTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
