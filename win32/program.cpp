// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/program.hpp"

#include "platform/launch_show_state.hpp"
#include "platform/local_time.hpp"
#include "platform/system_shutdown.hpp"
#include "platform/time_separator.hpp"
#include "platform/windows/windows_application_title.hpp"
#include "platform/windows/windows_text.hpp"
#include "timer/shutdown_timer.hpp"
#include "win32/application_window.hpp"
#include "win32/main_window.hpp"

#include <optional>

namespace tumblin::win32 {

namespace {

// The box of a start that failed: no window of the program may be there to own it.
void showStartFailure(const std::u16string& title, const WindowError& error) {
    const std::u16string text =
        utf8ToUtf16(std::string("The program could not start: ") + error.what() + ".");
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()),
                reinterpret_cast<const wchar_t*>(title.c_str()), MB_OK | MB_ICONERROR);
}

} // namespace

int runProgram(HINSTANCE instance) {
    const std::u16string title = applicationTitle();
    std::optional<WindowError> failure;
    try {
        // The show state is read from the start-up information; the command line is not read.
        ApplicationWindow application(instance, title, LoadIconA(instance, "MAINICON"));
        const std::unique_ptr<ShutdownRequest> shutdown = makeSystemShutdownRequest();
        ShutdownTimer timer(&localTimeOfDay, &timeSeparator, *shutdown);
        MainWindow window(instance, application, timer);
        window.show(launchShowState());

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!window.preTranslate(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        failure = window.startFailure();
    } catch (const WindowError& error) {
        failure = error;
    }
    if (failure) {
        showStartFailure(title, *failure);
        return 1;
    }
    return 0;
}

} // namespace tumblin::win32
