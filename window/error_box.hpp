#pragma once

#include <QString>

class QWidget;

namespace tumblin {

// The text an error box shows for an error's message: a message whose last character's code lies
// above that of "." gains a period, so one ending in a letter, digit, ":" or "?" does, and one
// ending in ".", a blank, ")" or "!" is shown as it is.
[[nodiscard]] QString completedErrorText(const QString& message);

// The error box, modal to the whole application: the application title as caption, the completed
// message as text, the error icon and one OK button. Returns when the user dismisses it, with
// the window that was active before active again.
void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message);

} // namespace tumblin
