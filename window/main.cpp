// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/executable_path.hpp"
#include "platform/local_time.hpp"
#include "platform/system_shutdown.hpp"
#include "platform/time_separator.hpp"
#include "timer/shutdown_timer.hpp"
#include "window/application_title.hpp"
#include "window/classic_look.hpp"
#include "window/deferred_session_bus.hpp"
#include "window/display_connection.hpp"
#include "window/display_platform.hpp"
#include "window/display_reach.hpp"
#include "window/guarded_application.hpp"
#include "window/main_window.hpp"
#include "window/session_manager_connection.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace tumblin;
    prepareSessionManagerConnection();
    chooseDisplayPlatform();
    prepareDisplayConnection();
    // Without a display Qt's application object prints its plugin list and aborts: the user
    // gets the reason in one line and the status of a failed start.
    if (const QString failure = unreachableDisplays(qgetenv("QT_QPA_PLATFORM"));
        !failure.isEmpty()) {
        std::fprintf(stderr, "tumblin: %s\n", failure.toLocal8Bit().constData());
        return 1;
    }
    DeferredSessionBus::prepareEnvironment();
    // The program takes no arguments and ignores any it is given; Qt would read its own options
    // (-qwindowtitle, -name, -style, -platform, ...) from them, so it sees the program's name
    // alone. It keeps a reference to the count, which lives as long as the application.
    char fallbackName[] = "tumblin";
    char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    GuardedApplication app(qtArgc, qtArgv, applicationTitleFromPath(executablePath()));
    // Before any widget: the first one would have Qt connect to the session bus on this thread.
    const DeferredSessionBus sessionBus;
    // Owned here, not by a static: when the display goes away Qt ends the process with exit(),
    // which destroys no local variable, so none of our Qt objects meets Qt's own teardown.
    const ClassicLook classicLook;

    const auto shutdown = makeSystemShutdownRequest();
    ShutdownTimer timer(&localTimeOfDay, &timeSeparator, *shutdown);
    MainWindow form(app.applicationTitle(), timer);
    // Shown in the normal state; a window manager that is set to start this window iconic or
    // maximised does so when it maps the window, and the window follows it.
    form.show();
    QApplication::exec();
    return 0;
}
