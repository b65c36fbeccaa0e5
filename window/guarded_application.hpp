// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace tumblin {

// The application object: it carries the application title and the main icon, and it is the
// one place where an error raised by an event handler of the program is caught and shown.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv, QString applicationTitle);

    [[nodiscard]] const QString& applicationTitle() const { return title_; }

    // Runs an event handler. An error leaving it ends it there and is shown in the error box of
    // `owner`'s window, from within the handling of the event that ran it; the event loop then
    // goes on, and nothing the handler did is undone. The error is caught here, before it could
    // reach Qt's own event dispatch, which is built without exception support and must never see
    // one.
    static void runHandler(const std::function<void()>& handler, QWidget* owner);

private:
    QString title_;
};

// A slot that runs `handler` on `object`, a widget, through GuardedApplication::runHandler, for
// binding a handler to its event with connect(). Its errors are shown in the box of its window.
template <typename Object> auto guarded(Object* object, void (Object::*handler)()) {
    return [object, handler] {
        GuardedApplication::runHandler([&] { (object->*handler)(); }, object);
    };
}

} // namespace tumblin
