// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/toggle_button_role.hpp"

#include <QCoreApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspi_constant_mappings_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

// Qt 6.4's AT-SPI bridge (QSpiAccessibleBridge) answers a client's question for a role from a
// table of Qt's roles, filled once when accessibility is first switched on, with no entry for a
// toggle button. The table is reached through Qt's private interface, which is tied to the exact
// Qt version the program is built with: the package depends on that version.

namespace tumblin {

namespace {

QSpiAccessibleBridge* atSpiBridge() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (integration == nullptr) {
        return nullptr;
    }
    // The X11 and Wayland platforms have the AT-SPI bridge; others (the offscreen one) have none,
    // or one of another kind.
    return dynamic_cast<QSpiAccessibleBridge*>(integration->accessibility());
}

} // namespace

bool teachToggleButtonRole() {
    static QSpiAccessibleBridge* taught = nullptr;
    QSpiAccessibleBridge* bridge = atSpiBridge();
    if (bridge == nullptr) {
        return false;
    }
    if (bridge == taught) {
        return true;
    }
    // Until the bridge has filled its table, an entry of ours would be overwritten by the
    // bridge's own for the role ("unknown"), which this one takes the place of.
    auto& roles = const_cast<QSpiAccessibleBridge::SpiRoleMapping&>(bridge->spiRoleNames());
    if (roles.isEmpty()) {
        return false;
    }
    roles.insert(toggleButtonRole(),
                 RoleNames(ATSPI_ROLE_TOGGLE_BUTTON, QStringLiteral("toggle button"),
                           QCoreApplication::translate("QSpiAccessibleBridge", "toggle button")));
    taught = bridge;
    return true;
}

} // namespace tumblin
