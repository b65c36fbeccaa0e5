#include "application_title.hpp"
#include "executable_path.hpp"
#include "fonts.hpp"
#include "guarded_application.hpp"
#include "system_shutdown.hpp"
#include "unit1.hpp"

#include <QIcon>
#include <QStyleFactory>

int main(int argc, char** argv) {
    using namespace tumblin;
    // The command line is not read: the program has no options.
    GuardedApplication app(argc, argv, applicationTitleFromPath(executablePath()));
    QApplication::setApplicationName(app.applicationTitle());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/main_icon.xpm")));
    loadClassicFonts();

    const auto shutdown = makeSystemShutdownRequest();
    TForm1 form(app.applicationTitle(), *shutdown);
    form.show();
    QApplication::exec();
    return 0;
}
