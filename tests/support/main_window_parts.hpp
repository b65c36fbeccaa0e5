// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "window/classic_group_box.hpp"
#include "window/clock_panel.hpp"
#include "window/power_switch.hpp"
#include "window/time_field.hpp"

#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace tumblin {

// The main window's widgets, found by the object names its layout file gives them, as a user's
// tool (a screen reader, a test) finds them. A name that is missing ends the test at once.
struct MainWindowParts {
    explicit MainWindowParts(QWidget& window)
        : clockPanel(find<ClockPanel>(window, "clockPanel")),
          timeGroup(find<ClassicGroupBox>(window, "timeGroup")),
          hoursLabel(find<QLabel>(window, "hoursLabel")),
          minutesLabel(find<QLabel>(window, "minutesLabel")),
          hoursField(find<TimeField>(window, "hoursField")),
          minutesField(find<TimeField>(window, "minutesField")),
          switchGroup(find<ClassicGroupBox>(window, "switchGroup")),
          powerSwitch(find<PowerSwitch>(window, "powerSwitch")) {}

    ClockPanel* clockPanel;
    ClassicGroupBox* timeGroup;
    QLabel* hoursLabel;
    QLabel* minutesLabel;
    TimeField* hoursField;
    TimeField* minutesField;
    ClassicGroupBox* switchGroup;
    PowerSwitch* powerSwitch;

private:
    template <typename Widget> static Widget* find(QWidget& window, const char* name) {
        auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            std::fprintf(stderr, "the main window has no widget named %s\n", name);
            std::abort();
        }
        return widget;
    }
};

} // namespace tumblin
