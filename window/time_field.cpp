#include "time_field.hpp"

#include <QFocusEvent>

namespace tumblin {

TimeField::TimeField(QWidget* parent) : QLineEdit(parent) {}

void TimeField::focusInEvent(QFocusEvent* event) {
    const bool returning = focusMerelyAway_ && (event->reason() == Qt::ActiveWindowFocusReason ||
                                                event->reason() == Qt::PopupFocusReason);
    focusMerelyAway_ = false;
    QLineEdit::focusInEvent(event);
    // A left press that brought the focus goes on to put the caret where it was made, which
    // takes the selection away again.
    if (!returning) {
        selectAll();
    }
}

void TimeField::focusOutEvent(QFocusEvent* event) {
    focusMerelyAway_ =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
}

} // namespace tumblin
