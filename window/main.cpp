#include "application_title.hpp"
#include "classic_look.hpp"
#include "display_connection.hpp"
#include "executable_path.hpp"
#include "guarded_application.hpp"
#include "system_shutdown.hpp"
#include "unit1.hpp"

int main(int argc, char** argv) {
    using namespace tumblin;
    prepareDisplayConnection();
    // Qt takes its own options from the command line; the program itself has none.
    GuardedApplication app(argc, argv, applicationTitleFromPath(executablePath()));
    // Owned here, not by a static: when the display goes away Qt ends the process with exit(),
    // which destroys no local variable, so none of our Qt objects meets Qt's own teardown.
    const ClassicLook classicLook;

    const auto shutdown = makeSystemShutdownRequest();
    TForm1 form(app.applicationTitle(), *shutdown);
    // Shown in the normal state; a window manager that is set to start this window iconic or
    // maximised does so when it maps the window, and the window follows it.
    form.show();
    QApplication::exec();
    return 0;
}
