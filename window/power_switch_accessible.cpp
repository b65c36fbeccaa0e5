// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/power_switch_accessible.hpp"

#include "window/power_switch.hpp"
#include "window/toggle_button_role.hpp"

namespace tumblin {

namespace {

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(PowerSwitch::staticMetaObject.className())) {
        if (auto* powerSwitch = qobject_cast<PowerSwitch*>(object)) {
            return new PowerSwitchAccessible(powerSwitch);
        }
    }
    return nullptr;
}

bool flipsTheSwitch(const QString& actionName) {
    return actionName == QAccessibleActionInterface::pressAction() ||
           actionName == QAccessibleActionInterface::toggleAction();
}

} // namespace

// A toggle button, in a role of ours that Qt's AT-SPI bridge is taught to read as one
// (toggle_button_role.hpp, role() below): a check box would be spoken as one, and a push button's
// checked state is not spoken at all. The name is left to QAccessibleWidget: a control without an
// accessible name of its own is named after the title of the group box it sits in, and the switch's
// group box names the switch's next action.
PowerSwitchAccessible::PowerSwitchAccessible(PowerSwitch* powerSwitch)
    : QAccessibleWidget(powerSwitch, QAccessible::CheckBox) {}

void PowerSwitchAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    static_cast<void>(installed);
}

PowerSwitch* PowerSwitchAccessible::powerSwitch() const {
    return static_cast<PowerSwitch*>(widget());
}

QAccessible::Role PowerSwitchAccessible::role() const {
    // The bridge asks for the role only once it is up, when it can be taught. Where there is no
    // bridge to teach (another platform's, or none yet), the switch stays the checkable control
    // that Qt's own roles come nearest to: a check box, whose checked state every reader speaks.
    return teachToggleButtonRole() ? toggleButtonRole() : QAccessible::CheckBox;
}

// Checked while on: AT-SPI's toggle buttons tell their pressed state so (as GTK's do), and Qt's
// bridge tells each change of it.
QAccessible::State PowerSwitchAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = powerSwitch()->stateOn();
    return state;
}

QStringList PowerSwitchAccessible::actionNames() const {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
}

void PowerSwitchAccessible::doAction(const QString& actionName) {
    if (flipsTheSwitch(actionName)) {
        // From the event loop, as a click comes: the client waits for this call to return, and
        // a handler may show the modal error box, which would keep the screen reader waiting
        // (and unable to read the box) until the user dismissed it.
        QMetaObject::invokeMethod(powerSwitch(), &PowerSwitch::click, Qt::QueuedConnection);
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList PowerSwitchAccessible::keyBindingsForAction(const QString& actionName) const {
    if (flipsTheSwitch(actionName)) {
        return {PowerSwitch::toggleKeySequence().toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace tumblin
