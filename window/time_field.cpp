// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/time_field.hpp"

#include "window/native_caret.hpp"

#include <QFocusEvent>
#include <QPaintEvent>
#include <limits>

namespace tumblin {

TimeField::TimeField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    hideSelectionWhileInactive();
    // The classic look's field paints every pixel of itself (the sunken frame, the base inside),
    // so nothing under it need be painted first when it alone is updated, as at a blink.
    setAttribute(Qt::WA_OpaquePaintEvent);

    caret_ = NativeCaret::create();
    if (!caret_) {
        return;
    }
    // Qt's line control is a child of the field; its class and its updateNeeded signal are not
    // part of Qt's published interface, so they are found by name, and where they are not there
    // the field stays as Qt made it.
    for (QObject* child : children()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetLineControl") == 0) {
            control_ = child;
        }
    }
    if (!control_ ||
        !disconnect(control_, SIGNAL(updateNeeded(QRect)), this, SLOT(_q_updateNeeded(QRect)))) {
        caret_.reset();
        control_ = nullptr;
        return;
    }
    connect(control_, SIGNAL(updateNeeded(QRect)), this, SLOT(caretUpdateNeeded(QRect)));
    control_->installEventFilter(this);
    // Whatever changes the text, the selection or the caret's place changes the looks.
    connect(this, &QLineEdit::textChanged, this, &TimeField::forgetCaretLooks);
    connect(this, &QLineEdit::selectionChanged, this, &TimeField::forgetCaretLooks);
    connect(this, &QLineEdit::cursorPositionChanged, this, &TimeField::forgetCaretLooks);
}

TimeField::~TimeField() {
    // The control outlives this part of the field (QObject deletes it with the field's children):
    // nothing of it may reach the caret's handlers once they are gone.
    if (control_) {
        control_->removeEventFilter(this);
        disconnect(control_, SIGNAL(updateNeeded(QRect)), this, SLOT(caretUpdateNeeded(QRect)));
    }
}

bool TimeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nullptr || watched != control_ || event->type() != QEvent::Timer) {
        return QLineEdit::eventFilter(watched, event);
    }
    // Delivered here, so that the redraw it asks for is known as a blink's.
    inControlTimer_ = true;
    watched->event(event);
    inControlTimer_ = false;
    return true;
}

void TimeField::caretUpdateNeeded(const QRect& rect) {
    if (inControlTimer_) {
        caretShown_ = !caretShown_;
        drawCaretNatively();
        return;
    }
    // The blinking started again with the caret shown; the focus or the text may have changed.
    caretShown_ = true;
    forgetCaretLooks();
    // As Qt's own handler: the caret's rectangle, or the whole field where the control names none.
    if (rect.isEmpty()) {
        update();
    } else {
        update(cursorRect());
    }
}

void TimeField::drawCaretNatively() {
    // The looks are forgotten whenever the caret's area may have moved (the text, the selection,
    // the caret's place, the field's size, place, font or style changed).
    if (caret_->knows(*this)) {
        caret_->draw(caretShown_);
        return;
    }
    // Qt paints this look once; paintEvent takes it.
    blinkPaintPending_ = true;
    update(caretArea());
}

void TimeField::forgetCaretLooks() {
    blinkPaintPending_ = false;
    if (caret_) {
        caret_->forget();
    }
}

QRect TimeField::caretArea() const {
    return cursorRect().intersected(rect());
}

void TimeField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!caret_) {
        return;
    }
    const bool blinkOnly = blinkPaintPending_;
    blinkPaintPending_ = false;
    const QRect area = caretArea();
    // Anything but a blink's own paint may show a changed field: the other look is not known
    // any more.
    if (!blinkOnly || event->region() != QRegion(area)) {
        caret_->forget();
    }
    if (hasFocus() && event->region().contains(area)) {
        caret_->take(*this, area, caretShown_);
    }
}

void TimeField::resizeEvent(QResizeEvent* event) {
    forgetCaretLooks();
    QLineEdit::resizeEvent(event);
}

void TimeField::moveEvent(QMoveEvent* event) {
    forgetCaretLooks();
    QLineEdit::moveEvent(event);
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
    // A new palette, font, style or activation changes the looks.
    forgetCaretLooks();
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
