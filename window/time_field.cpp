// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/time_field.hpp"

#include <QFocusEvent>
#include <limits>

namespace tumblin {

TimeField::TimeField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    hideSelectionWhileInactive();
}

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

void TimeField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        hideSelectionWhileInactive();
    }
}

void TimeField::hideSelectionWhileInactive() {
    // Selected text in an inactive window is drawn like the rest of the text.
    QPalette colours = palette();
    const QColor base = colours.color(QPalette::Inactive, QPalette::Base);
    const QColor text = colours.color(QPalette::Inactive, QPalette::Text);
    if (colours.color(QPalette::Inactive, QPalette::Highlight) == base &&
        colours.color(QPalette::Inactive, QPalette::HighlightedText) == text) {
        return;
    }
    colours.setColor(QPalette::Inactive, QPalette::Highlight, base);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(colours);
}

} // namespace tumblin
