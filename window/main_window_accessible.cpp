// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/main_window_accessible.hpp"

#include "window/main_window.hpp"

namespace tumblin {

namespace {

// Gives assistive technology a window interface for MainWindow: install() registers this factory
// with Qt, and it answers null for other classes and objects, leaving them to Qt's other
// factories.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(MainWindow::staticMetaObject.className())) {
        if (auto* window = qobject_cast<MainWindow*>(object)) {
            return new MainWindowAccessible(window);
        }
    }
    return nullptr;
}

} // namespace

// The name is QAccessibleWidget's: a window's caption.
MainWindowAccessible::MainWindowAccessible(MainWindow* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

void MainWindowAccessible::install() {
    // The static's initialiser runs once, so a second window does not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace tumblin
