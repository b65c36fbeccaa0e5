#include "time_field.hpp"

#include <QFocusEvent>
#include <QGuiApplication>

namespace tumblin {

TimeField::TimeField(QWidget* parent) : QLineEdit(parent) {}

void TimeField::focusInEvent(QFocusEvent* event) {
    const bool returning = focusMerelyAway_ && (event->reason() == Qt::ActiveWindowFocusReason ||
                                                event->reason() == Qt::PopupFocusReason);
    focusMerelyAway_ = false;
    const bool leftClick = event->reason() == Qt::MouseFocusReason &&
                           (QGuiApplication::mouseButtons() & Qt::LeftButton);
    QLineEdit::focusInEvent(event);
    if (!returning && !leftClick) {
        selectAll();
    }
}

void TimeField::focusOutEvent(QFocusEvent* event) {
    focusMerelyAway_ =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
}

} // namespace tumblin
