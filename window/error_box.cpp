#include "error_box.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace tumblin {

QString completedErrorText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message) {
    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, applicationTitle, completedErrorText(message),
                    QMessageBox::Ok, owner);
    box.setLayoutDirection(Qt::LeftToRight);
    box.exec();
    // The window that was active before is active again, and with it the focus goes back to
    // the control that had it. Not every window system does this by itself when a box closes.
    if (QWidget* window = previouslyActive.data(); window != nullptr && window->isVisible()) {
        window->activateWindow();
    }
}

} // namespace tumblin
