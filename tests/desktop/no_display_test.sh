#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started where no display can be reached, the real program ends at once with one line on
# standard error that says so, and status 1: not by abort() after Qt's list of platform plugins.
# Each row is an environment that names no display, or one that does not answer.
#   no_display_test.sh
source "$(dirname "$0")/session.sh"

desktop_prepare
# A folder that holds no socket at all, as XDG_RUNTIME_DIR of a session without a compositor.
empty_runtime="$DESKTOP_DIR/runtime"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE XAUTHORITY

rows=(
    "nothing named|"
    "an X display without a server|DISPLAY=:97"
    "an X display that is not an address|DISPLAY=nowhere"
    "a Wayland session, no compositor|XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$empty_runtime"
    "a Wayland display named, not there|WAYLAND_DISPLAY=wayland-77 XDG_RUNTIME_DIR=$empty_runtime"
    "a Wayland socket path, not there|WAYLAND_DISPLAY=$DESKTOP_DIR/none XDG_RUNTIME_DIR=$empty_runtime"
    "Wayland and Xwayland, neither there|WAYLAND_DISPLAY=wayland-77 DISPLAY=:97 XDG_RUNTIME_DIR=$empty_runtime"
    "the user's list, neither there|QT_QPA_PLATFORM=wayland;xcb DISPLAY=:97 XDG_RUNTIME_DIR=$empty_runtime"
    "the user's X11 with an option|QT_QPA_PLATFORM=xcb:nomitshm DISPLAY=:97"
)

for row in "${rows[@]}"; do
    what=${row%%|*}
    read -ra settings <<<"${row#*|}"
    status=0
    timeout 20 env "${settings[@]}" "$TUMBLIN" >"$DESKTOP_DIR/out" 2>"$DESKTOP_DIR/err" || status=$?
    ((status == 1)) || fail "$what: exit status $status, not 1: $(head -c 300 "$DESKTOP_DIR/err")"
    if [[ $(wc -l <"$DESKTOP_DIR/err") != 1 ]] ||
        ! grep -q '^tumblin: no display to show the window on: ' "$DESKTOP_DIR/err"; then
        fail "$what: standard error is not the one line: $(head -c 300 "$DESKTOP_DIR/err")"
    fi
    echo "ok: $what: $(cat "$DESKTOP_DIR/err")"
done
echo "PASS"
