// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

namespace tumblin {

class ClockPanel;

// What assistive technology (a screen reader, over AT-SPI on Linux) learns of the clock panel: a
// static text, like a label, whose name is the time of day the face shows, to the minute.
class ClockPanelAccessible : public QAccessibleWidget {
public:
    explicit ClockPanelAccessible(ClockPanel* panel);

    // Makes Qt build this interface for every ClockPanel; safe to call more than once.
    static void install();

    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QAccessible::State state() const override;
};

} // namespace tumblin
