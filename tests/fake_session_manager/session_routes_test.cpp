// SPDX-License-Identifier: GPL-3.0-or-later
// The program's routes to the desktops' session managers (platform/linux/session_manager_routes)
// and the desktops the fake session manager stands in for are the same calls: a route that no
// desktop of the fake answers would be tested nowhere, and a desktop's power-off request that no
// route makes would be a desktop the program does not know. The desktop tests then show, desktop
// by desktop, which route the running program takes.
#include "platform/linux/session_manager_routes.hpp"
#include "tests/fake_session_manager/fake_session_manager.hpp"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace tumblin::testing {
namespace {

QString routeText(const SessionRoute& route) {
    return QStringLiteral("%1 %2 %3.%4(%5)")
        .arg(QString::fromUtf8(route.destination), QString::fromUtf8(route.path),
             QString::fromUtf8(route.interface), QString::fromUtf8(route.member),
             QString::fromStdString(route.signature()));
}

// Whether the desktop's session manager answers the route's call as its power-off request, with
// the route's name showing that the desktop's session runs.
bool answers(const FakeDesktop& desktop, const SessionRoute& route) {
    const SessionManagerShape& shape = desktop.shape;
    if (!shape.names.contains(QString::fromUtf8(route.sessionName)) ||
        !shape.names.contains(QString::fromUtf8(route.destination)) ||
        shape.path != QString::fromUtf8(route.path)) {
        return false;
    }
    for (const SessionMethod& method : shape.methods) {
        if (method.powersOff && method.interface == QString::fromUtf8(route.interface) &&
            method.member == QString::fromUtf8(route.member) &&
            method.signature == QString::fromStdString(route.signature())) {
            return true;
        }
    }
    return false;
}

TEST(SessionRoutes, EveryRouteIsAPowerOffOfADesktopOfTheFake) {
    for (const SessionRoute& route : sessionManagerRoutes()) {
        const std::string cancelled = route.cancelledError ? route.cancelledError : "";
        QStringList desktops;
        bool cancelSeen = false;
        for (const FakeDesktop& desktop : fakeDesktops()) {
            if (!answers(desktop, route)) {
                continue;
            }
            desktops.append(desktop.name);
            // A desktop whose dialog can be cancelled answers with the error the route takes
            // for the user's Cancel; one without a dialog never answers so.
            const std::string desktopCancel = desktop.shape.cancelName.toStdString();
            if (!desktopCancel.empty()) {
                EXPECT_EQ(cancelled, desktopCancel)
                    << routeText(route).toStdString() << " on " << desktop.name.toStdString();
            }
            cancelSeen = cancelSeen || (!cancelled.empty() && cancelled == desktopCancel);
        }
        EXPECT_FALSE(desktops.isEmpty())
            << "no desktop of the fake answers the route " << routeText(route).toStdString();
        EXPECT_TRUE(cancelled.empty() || cancelSeen)
            << "no desktop of the fake cancels with " << cancelled << ", as the route "
            << routeText(route).toStdString() << " expects";
    }
}

TEST(SessionRoutes, EveryPowerOffOfADesktopOfTheFakeIsARoute) {
    for (const FakeDesktop& desktop : fakeDesktops()) {
        int requests = 0;
        int routed = 0;
        for (const SessionMethod& method : desktop.shape.methods) {
            if (!method.powersOff) {
                continue;
            }
            ++requests;
            for (const SessionRoute& route : sessionManagerRoutes()) {
                if (answers(desktop, route) &&
                    method.interface == QString::fromUtf8(route.interface) &&
                    method.member == QString::fromUtf8(route.member)) {
                    ++routed;
                    break;
                }
            }
        }
        EXPECT_GT(requests, 0) << desktop.name.toStdString() << " has no power-off request";
        EXPECT_EQ(routed, requests) << "the program makes " << routed << " of the " << requests
                                    << " power-off requests of " << desktop.name.toStdString();
    }
}

} // namespace
} // namespace tumblin::testing
