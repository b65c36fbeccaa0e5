#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The accessibility bus of a desktop session, made of Debian's at-spi2-core, for tests that read
# the program as a screen reader does. Source it after session.sh, once desktop_start
# --session-bus has made the private session bus:
#
#   accessibility_start     # the bus launcher and the registry, accessibility switched on
#   app_start               # the program finds the bus through the session bus
#   screen_reader ARGS...   # tests/desktop/screen_reader.py PID ARGS... for the program
#
# accessibility_start starts at-spi-bus-launcher on the session bus (it starts the accessibility
# bus itself) and at-spi2-registryd on the accessibility bus, then switches accessibility on as
# Orca does when it starts: by setting the IsEnabled property of org.a11y.Status on the launcher.
# Qt's AT-SPI bridge follows that property, as it does on a real desktop. Settings the launcher
# writes go to GSettings' memory backend, never to the user's own.

accessibility_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
at_spi_libexec=/usr/libexec

# a11y_send METHOD ARGS...: a call to the bus launcher on the session bus.
a11y_send() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@"
}

accessibility_bus_address() {
    a11y_send org.a11y.Bus.GetAddress | sed -n 's/^ *string "\(.*\)"$/\1/p' | grep .
}

# registry_serves ADDRESS: the registry owns its name on the accessibility bus.
registry_serves() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry | grep -q 'boolean true'
}

accessibility_start() {
    [[ "${DBUS_SESSION_BUS_ADDRESS:-}" == "${PRIVATE_BUS_ADDRESS:-none}" ]] ||
        fail "accessibility_start needs the private session bus of desktop_start --session-bus"
    [[ -x "$at_spi_libexec/at-spi-bus-launcher" && -x "$at_spi_libexec/at-spi2-registryd" ]] ||
        fail "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        fail "the AT-SPI client needs python3-gi and gir1.2-atspi-2.0"

    local env=(env -u LD_PRELOAD GSETTINGS_BACKEND=memory)
    "${env[@]}" "$at_spi_libexec/at-spi-bus-launcher" --launch-immediately \
        >>"$DESKTOP_DIR/at-spi-bus-launcher.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 15 accessibility_bus_address || fail "the accessibility bus did not start"
    local address
    address=$(accessibility_bus_address)
    "${env[@]}" "$at_spi_libexec/at-spi2-registryd" >>"$DESKTOP_DIR/at-spi2-registryd.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 15 registry_serves "$address" || fail "the AT-SPI registry did not start"

    a11y_send org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null || fail "accessibility could not be switched on"
    a11y_send org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled |
        grep -q 'boolean true' || fail "accessibility did not stay switched on"
}

# screen_reader ARGS...: the AT-SPI client, for the program started by app_start.
screen_reader() {
    env -u LD_PRELOAD /usr/bin/python3 "$accessibility_here/screen_reader.py" "$APP_PID" "$@"
}
