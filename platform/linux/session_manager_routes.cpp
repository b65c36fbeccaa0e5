// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session_manager_routes.hpp"

namespace tumblin {

namespace {

constexpr auto kGioCancelled = "org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19";

// KWorkSpace's ShutdownConfirmNo, ShutdownTypeHalt, ShutdownModeForceNow.
constexpr std::int32_t kNoConfirmation = 0;
constexpr std::int32_t kHalt = 2;
constexpr std::int32_t kNow = 2;

} // namespace

const std::vector<SessionRoute>& sessionManagerRoutes() {
    // One row a route: session name, destination, path, interface, member, integer arguments,
    // flag argument, auto-start, the error of the user's Cancel.
    static const std::vector<SessionRoute> routes{
        // Plasma 5.25 and later: no confirmation; programs are asked to close and may cancel.
        {"org.kde.ksmserver",
         "org.kde.Shutdown",
         "/Shutdown",
         "org.kde.Shutdown",
         "logoutAndShutdown",
         {},
         {},
         true},
        // Older Plasma.
        {"org.kde.ksmserver",
         "org.kde.ksmserver",
         "/KSMServer",
         "org.kde.KSMServerInterface",
         "logout",
         {kNoConfirmation, kHalt, kNow},
         {},
         false},
        // MATE, Cinnamon and older GNOME: no dialog.
        {"org.gnome.SessionManager",
         "org.gnome.SessionManager",
         "/org/gnome/SessionManager",
         "org.gnome.SessionManager",
         "RequestShutdown",
         {},
         {},
         false},
        // GNOME 3 and later, which lack RequestShutdown: GNOME's power-off dialog, which goes
        // ahead by itself after a minute.
        {"org.gnome.SessionManager",
         "org.gnome.SessionManager",
         "/org/gnome/SessionManager",
         "org.gnome.SessionManager",
         "Shutdown",
         {},
         {},
         false,
         kGioCancelled},
        // Xfce, allow_save = true: no dialog, programs may save.
        {"org.xfce.SessionManager",
         "org.xfce.SessionManager",
         "/org/xfce/SessionManager",
         "org.xfce.Session.Manager",
         "Shutdown",
         {},
         true,
         false},
        // LXQt: no dialog.
        {"org.lxqt.session",
         "org.lxqt.session",
         "/LXQtSession",
         "org.lxqt.session",
         "powerOff",
         {},
         {},
         false},
    };
    return routes;
}

} // namespace tumblin
