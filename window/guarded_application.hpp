#pragma once

#include <QApplication>
#include <QString>

namespace tumblin {

// The application object: it carries the application title and the main icon, and it is the
// one place where an error raised by an event handler is caught. Every input event passes
// through notify(), so an error leaving a handler ends that handler and is shown in the error
// box; the event loop then goes on, and nothing the handler did is undone.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv, QString applicationTitle);

    [[nodiscard]] const QString& applicationTitle() const { return title_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
};

} // namespace tumblin
