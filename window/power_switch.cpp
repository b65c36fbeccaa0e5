// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/power_switch.hpp"

#include "resources/glyph_off.xpm"
#include "resources/glyph_on.xpm"
#include "timer/window_layout.hpp"
#include "window/power_switch_accessible.hpp"

#include <QAccessible>
#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScopeGuard>

namespace tumblin {

namespace {

// For letters, digits and Space, Qt's key codes are the keyboard's virtual-key codes that the
// shortcut code holds.
unsigned shortcutCodeOf(int key, Qt::KeyboardModifiers modifiers) {
    return shortcutCode(key, modifiers.testFlag(Qt::ShiftModifier),
                        modifiers.testFlag(Qt::ControlModifier),
                        modifiers.testFlag(Qt::AltModifier));
}

QKeyCombination combinationOf(unsigned code) {
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, (code & kShortcutShift) != 0);
    modifiers.setFlag(Qt::ControlModifier, (code & kShortcutCtrl) != 0);
    modifiers.setFlag(Qt::AltModifier, (code & kShortcutAlt) != 0);
    return QKeyCombination(modifiers, static_cast<Qt::Key>(code & 0xFFU));
}

bool isToggleKey(const QKeyEvent& event) {
    return shortcutCodeOf(event.key(), event.modifiers()) == kToggleShortcut;
}

// The picture's transparent colour is the colour of its bottom-left pixel; the mask is made once
// here so that painting only blends.
QPixmap glyphFrom(const char* const xpm[]) {
    const QImage image(xpm);
    if (image.isNull()) {
        return {};
    }
    const QRgb transparent = image.pixel(0, image.height() - 1);
    QPixmap glyph = QPixmap::fromImage(image);
    glyph.setMask(glyph.createMaskFromColor(QColor(transparent), Qt::MaskInColor));
    return glyph;
}

// The classic focus rectangle: every other pixel along the rectangle's outermost pixels,
// inverted, so it shows on any colour and drawing it twice removes it.
void drawFocusDots(QPainter& painter, const QRect& area) {
    QPolygon dots;
    const auto addDot = [&](int x, int y) {
        if ((x - area.left() + y - area.top()) % 2 == 0) {
            dots << QPoint(x, y);
        }
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        addDot(x, area.top());
        if (area.bottom() != area.top()) {
            addDot(x, area.bottom());
        }
    }
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        addDot(area.left(), y);
        if (area.right() != area.left()) {
            addDot(area.right(), y);
        }
    }
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawPoints(dots);
    painter.restore();
}

} // namespace

PowerSwitch::PowerSwitch(QWidget* parent)
    : QWidget(parent), glyphOff_(glyphFrom(glyph_off)), glyphOn_(glyphFrom(glyph_on)) {
    // Tab reaches the switch; a left press focuses it in mousePressEvent, before toggling.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    PowerSwitchAccessible::install();
}

QKeySequence PowerSwitch::toggleKeySequence() {
    return QKeySequence(combinationOf(kToggleShortcut));
}

QRect PowerSwitch::glyphArea() const {
    const QSize size = glyph().size();
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void PowerSwitch::setStateOn(bool on) {
    if (on == stateOn_) {
        return;
    }
    const QRect before = glyphArea();
    stateOn_ = on;
    update(before | glyphArea());
    announceState();
    // The handlers may rewrite the caption that names the switch; a listening client is told
    // of the new name once they are done, also when one of them fails.
    const bool listened = QAccessible::isActive();
    const QString nameBefore = listened ? accessibleNameNow() : QString();
    const auto announceRename = qScopeGuard([&] {
        if (listened && accessibleNameNow() != nameBefore) {
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    });
    if (on) {
        emit switchedOn();
    } else {
        emit switchedOff();
    }
}

void PowerSwitch::click() {
    if ((focusPolicy() & Qt::TabFocus) != 0) {
        setFocus(Qt::MouseFocusReason);
    }
    toggle();
}

// Built only while a client listens, so that without one a toggle costs nothing more.
void PowerSwitch::announceState() {
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QString PowerSwitch::accessibleNameNow() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

bool PowerSwitch::event(QEvent* event) {
    // Claim the toggle combination before any shortcut of the window can take it, so that it
    // arrives here as a key press.
    if (event->type() == QEvent::ShortcutOverride && isToggleKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PowerSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    const QRect area = glyphArea();
    painter.drawPixmap(area.topLeft(), glyph());
    if (hasFocus() && (focusPolicy() & Qt::TabFocus) != 0) {
        drawFocusDots(painter, area);
    }
}

void PowerSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    click();
}

// The second press of a double click arrives as a double-click event; it toggles like the first.
void PowerSwitch::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// Every key-down counts, auto-repeats included; a matching key goes no further.
void PowerSwitch::keyPressEvent(QKeyEvent* event) {
    if (!isToggleKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    toggle();
}

void PowerSwitch::focusInEvent(QFocusEvent* event) {
    update(glyphArea());
    QWidget::focusInEvent(event);
}

void PowerSwitch::focusOutEvent(QFocusEvent* event) {
    update(glyphArea());
    QWidget::focusOutEvent(event);
}

} // namespace tumblin
