#include "guarded_application.hpp"

#include "error_box.hpp"
#include "main_icon.xpm"

#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <exception>
#include <utility>

namespace tumblin {

GuardedApplication::GuardedApplication(int& argc, char** argv, QString applicationTitle)
    : QApplication(argc, argv), title_(std::move(applicationTitle)) {
    // The application title names the program to the desktop: the X11 window class and the
    // icon name of its window, where the taskbar entry's text comes from.
    setApplicationName(title_);
    setWindowIcon(QIcon(QPixmap(MAINICON)));
    // The end of the session is never held up: there is nothing to save, the user is never
    // asked (commitDataRequest is left without a handler), and since nothing persists the
    // session manager is told not to start the program again in the next session.
    connect(this, &QGuiApplication::saveStateRequest, this, [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    });
}

void GuardedApplication::runHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        const auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
        const QString title =
            app != nullptr ? app->applicationTitle() : QCoreApplication::applicationName();
        showErrorBox(QApplication::activeWindow(), title, QString::fromUtf8(error.what()));
    }
}

} // namespace tumblin
