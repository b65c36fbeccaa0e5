#include "power_switch.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tumblin {

PowerSwitch::PowerSwitch(QWidget* parent)
    : QWidget(parent), glyphOff_(QStringLiteral(":/glyph_off.xpm")),
      glyphOn_(QStringLiteral(":/glyph_on.xpm")) {
    setFocusPolicy(Qt::TabFocus);
}

void PowerSwitch::setStateOn(bool on) {
    if (on == stateOn_) {
        return;
    }
    stateOn_ = on;
    update();
    if (on) {
        emit onOn();
    } else {
        emit onOff();
    }
}

void PowerSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& glyph = stateOn_ ? glyphOn_ : glyphOff_;
    painter.drawPixmap((width() - glyph.width()) / 2, (height() - glyph.height()) / 2, glyph);
}

void PowerSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    toggle();
}

void PowerSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Z &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
            (Qt::ControlModifier | Qt::AltModifier)) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PowerSwitch::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PowerSwitch::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tumblin
