// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

namespace tumblin {

class PowerSwitch;

// What assistive technology (a screen reader, over AT-SPI on Linux) learns of the power switch:
// a toggle button (toggle_button_role.hpp), checkable and checked while on, named by
// the caption of the group box it sits in, with a press and a toggle action that flip it as a
// click does.
class PowerSwitchAccessible : public QAccessibleWidget {
public:
    explicit PowerSwitchAccessible(PowerSwitch* powerSwitch);

    // Makes Qt build this interface for every PowerSwitch; safe to call more than once.
    static void install();

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    [[nodiscard]] PowerSwitch* powerSwitch() const;
};

} // namespace tumblin
