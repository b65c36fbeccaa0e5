// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/guarded_application.hpp"

#include "resources/main_icon.xpm"
#include "timer/convert_error.hpp"
#include "window/error_box.hpp"

#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <exception>
#include <string_view>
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

namespace {

void showHandlerError(QWidget* owner, const QString& message) {
    const auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
    const QString title =
        app != nullptr ? app->applicationTitle() : QCoreApplication::applicationName();
    showErrorBox(owner, title, message);
}

} // namespace

void GuardedApplication::runHandler(const std::function<void()>& handler, QWidget* owner) {
    try {
        handler();
    } catch (const ConvertError& error) {
        // Its message holds the field's text whole, zero bytes included, where what() stops.
        const std::string_view message = error.message();
        showHandlerError(owner,
                         QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    } catch (const std::exception& error) {
        showHandlerError(owner, QString::fromUtf8(error.what()));
    }
}

} // namespace tumblin
