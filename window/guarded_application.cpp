#include "guarded_application.hpp"

#include "error_box.hpp"

#include <exception>
#include <utility>

namespace tumblin {

GuardedApplication::GuardedApplication(int& argc, char** argv, QString applicationTitle)
    : QApplication(argc, argv), title_(std::move(applicationTitle)) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showErrorBox(activeWindow(), title_, QString::fromUtf8(error.what()));
        return true;
    }
}

} // namespace tumblin
