// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QPixmap>
#include <QWidget>

namespace tumblin {

// The large two-picture on/off switch. Only the user's input changes its state: a left press
// anywhere in its area, or Ctrl+Alt+Z while it has the focus. Each change raises exactly one of
// switchedOn or switchedOff, after the new state is stored and its repaint requested; an exception
// from a handler passes out to the caller and the new state stands.
//
// Assistive technology sees a toggle button named by the caption of the switch's group box
// (PowerSwitchAccessible); while a client listens, each change of state is announced to it, and
// so is the new name when a handler has changed that caption.
class PowerSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool stateOn READ stateOn WRITE setStateOn)
public:
    explicit PowerSwitch(QWidget* parent = nullptr);

    [[nodiscard]] bool stateOn() const { return stateOn_; }
    // Writing the current value does nothing; the other value is stored, repainted, then
    // announced.
    void setStateOn(bool on);
    void toggle() { setStateOn(!stateOn_); }
    // What a left press does: the switch takes the focus if it is a tab stop, then toggles.
    void click();

    // Ctrl+Alt+Z, the key combination that toggles the switch while it has the focus.
    [[nodiscard]] static QKeySequence toggleKeySequence();

signals:
    void switchedOn();
    void switchedOff();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] const QPixmap& glyph() const { return stateOn_ ? glyphOn_ : glyphOff_; }
    // Where the current picture lies: centred, the halves of the differences rounded towards 0.
    [[nodiscard]] QRect glyphArea() const;
    void announceState();
    [[nodiscard]] QString accessibleNameNow();

    bool stateOn_ = false;
    QPixmap glyphOff_;
    QPixmap glyphOn_;
};

} // namespace tumblin
