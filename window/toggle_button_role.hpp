// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

namespace tumblin {

// The accessibility role of a toggle button: a button that stays pressed (checked) until it is
// pressed again. Qt has no role of its own for one (its checkable buttons are push buttons or
// check boxes), so this is the first of the roles that Qt leaves to programs, which only its
// AT-SPI bridge is taught to read: there it is AT-SPI's toggle button, which screen readers speak
// as "toggle button, pressed" or "not pressed" after its checked state. (Qt's enum of roles ends
// there: a role beyond it would be out of the enum's range.)
[[nodiscard]] constexpr QAccessible::Role toggleButtonRole() {
    return QAccessible::UserRole;
}

// Teaches the platform's AT-SPI bridge, where it has one and it is up, that toggleButtonRole() is
// AT-SPI's toggle button; returns whether the bridge now knows it. The bridge fills its table of
// roles when a client first switches accessibility on, and reads a role it does not know as an
// invalid one; so this is asked each time the role is read, which costs a look-up once taught.
bool teachToggleButtonRole();

} // namespace tumblin
