// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_box.hpp"

#include "error_text.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace tumblin {

void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message) {
    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    QWidget* ownerWindow = owner != nullptr ? owner->window() : nullptr;
    QMessageBox box(QMessageBox::Critical, applicationTitle, QString(), QMessageBox::Ok,
                    ownerWindow);
    // The message holds the text of a field exactly as typed: it is never read as markup, so
    // "<b>7</b>" or "a&lt;b" show as they are.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(completedErrorText(message.toStdString())));
    box.setLayoutDirection(Qt::LeftToRight);
    // The box blocks the window it belongs to, and with it every window the user works in. The
    // notification-area icon stays usable, as it does while a message box is up on Windows, so
    // that it can always bring the window and its box back from wherever the desktop put them.
    // A box with no window to belong to blocks the whole application.
    box.setWindowModality(ownerWindow != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // The window that was active before is active again, and with it the focus goes back to
    // the control that had it. Not every window system does this by itself when a box closes.
    if (QWidget* window = previouslyActive.data(); window != nullptr && window->isVisible()) {
        window->activateWindow();
    }
}

} // namespace tumblin
