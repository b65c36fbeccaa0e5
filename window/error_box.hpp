// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace tumblin {

// The error box: the application title as caption, the message completed by completedErrorText
// (error_text.hpp) as plain text (every character shown as it is, markup included), the error
// icon and one OK button. It blocks the window of `owner` (the whole application when there is
// none) but not the notification-area icon. Returns when the user dismisses it, with the window
// that was active before active again.
void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message);

} // namespace tumblin
