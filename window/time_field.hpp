// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

namespace tumblin {

// A one-line text field that takes any text of any length, selects its whole text when the focus
// comes to it from elsewhere (at start, by Tab or Shift+Tab, by a right click), puts the caret
// where clicked on a left click, and keeps its selection when the focus merely comes back to it,
// as after the window is activated again or a message box is closed. While its window is not
// active the selection is kept but not shown.
class TimeField : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeField(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void hideSelectionWhileInactive();

    // Whether the focus left this field only because the window lost activation or a popup
    // opened: then coming back is a return, not an entry from elsewhere.
    bool focusMerelyAway_ = false;
};

} // namespace tumblin
