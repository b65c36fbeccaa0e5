// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <memory>

namespace tumblin {

class NativeCaret;

// A one-line text field that takes any text of any length, selects its whole text when the focus
// comes to it from elsewhere (at start, by Tab or Shift+Tab, by a right click), puts the caret
// where clicked on a left click, and keeps its selection when the focus merely comes back to it,
// as after the window is activated again or a message box is closed. While its window is not
// active the selection is kept but not shown.
//
// On X11 the caret's blinks do not repaint: once Qt has painted the field's caret area with the
// caret and without (the first two blinks after anything changed), a blink puts the other of
// those looks straight into the window (NativeCaret). Qt's own blink state still toggles at each
// blink, so any paint of the field draws the caret as it stands.
class TimeField : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeField(QWidget* parent = nullptr);
    ~TimeField() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private slots:
    // Qt's line control asks for the caret's area to be redrawn: at a blink, or when its
    // blinking starts again with the caret shown (the focus came or went, a key was typed).
    void caretUpdateNeeded(const QRect& rect);

private:
    void hideSelectionWhileInactive();
    void drawCaretNatively();
    void forgetCaretLooks();
    // The caret's area in the field: Qt's caret rectangle, within the field.
    [[nodiscard]] QRect caretArea() const;

    std::unique_ptr<NativeCaret> caret_;
    // Qt's line control, which owns the blink timer and the blink state.
    QPointer<QObject> control_;
    // Whether the control is handling a timer event: its only timer that asks for a redraw is
    // the blink's.
    bool inControlTimer_ = false;
    // Qt's blink state as it stands: toggled at each blink, shown when the blinking restarts.
    bool caretShown_ = true;
    // A blink's area waits for Qt's paint, whose look is then taken.
    bool blinkPaintPending_ = false;

    // Whether the focus left this field only because the window lost activation or a popup
    // opened: then coming back is a return, not an entry from elsewhere.
    bool focusMerelyAway_ = false;
};

} // namespace tumblin
