// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

namespace tumblin {

class MainWindow;

// What assistive technology (a screen reader, over AT-SPI on Linux) learns of the main window:
// a window (a frame on AT-SPI) named by its caption, as Qt's own main windows and dialogs are. A
// plain top-level widget would be Qt's client area, which AT-SPI reads as a nameless filler; and
// only a window's activation is told to a screen reader, which then speaks its caption.
class MainWindowAccessible : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(MainWindow* window);

    // Makes Qt build this interface for every MainWindow; safe to call more than once.
    static void install();
};

} // namespace tumblin
