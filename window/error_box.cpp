#include "error_box.hpp"

#include <QMessageBox>

namespace tumblin {

QString completedErrorText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationTitle, completedErrorText(message),
                    QMessageBox::Ok, owner);
    box.setLayoutDirection(Qt::LeftToRight);
    box.exec();
}

} // namespace tumblin
