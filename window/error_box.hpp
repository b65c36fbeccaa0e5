#pragma once

#include <QString>

class QWidget;

namespace tumblin {

// The text an error box shows for an error's message: a message whose last character's code lies
// above that of "." gains a period, so one ending in a letter, digit, ":" or "?" does, and one
// ending in ".", a blank, ")" or "!" is shown as it is.
[[nodiscard]] QString completedErrorText(const QString& message);

// The error box: the application title as caption, the completed message as plain text (every
// character shown as it is, markup included), the error icon and one OK button. It blocks the
// window of `owner` (the whole application when there is none) but not the notification-area
// icon. Returns when the user dismisses it, with the window that was active before active again.
void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message);

} // namespace tumblin
