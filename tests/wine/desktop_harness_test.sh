#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows desktop harness itself (tests/wine/wine_desktop.sh), with a small window of its own
# (PROBE_APP, tests/wine/desktop_probe_app.cpp): desktop_harness_test.sh CASE.
set -euo pipefail
# shellcheck source=tests/wine/wine_desktop.sh
source "$(dirname "$0")/wine_desktop.sh"
: "${PROBE_APP:?}"

# The probe's line of the visible top-level window titled TITLE.
visible_window_titled() {
    probe windows | grep -E "^[0-9]+ [^ ]+ visible=1 .* \"$1\"\$"
}

probe_line() {
    visible_window_titled "harness probe"
}

clicked_probe_line() {
    visible_window_titled "harness probe clicked"
}

# The virtual desktop is the size asked for, in a prefix of the test's own, with a taskbar.
case_screen() {
    wine_desktop_start
    [[ "$(probe screen)" == "1024 768" ]] || fail "the screen is not 1024x768: $(probe screen)"
    probe taskbar >/dev/null || fail "no taskbar"
    [[ "$WINEPREFIX" == "$SCRATCH/prefix" && "$WINEPREFIX" != "$TUMBLIN_WINE_PREFIX" ]] ||
        fail "the test does not run in a prefix of its own: $WINEPREFIX"
}

# A program's window shows in the desktop where it asked, with its title and client size.
case_window() {
    wine_desktop_start
    wine_program_start "$PROBE_APP" probe_app.exe probe_line
    local line
    line=$(probe_line)
    # handle class visible iconic left top width height client origin owner "title"
    [[ "$(awk '{ print $4, $9, $10 }' <<<"$line")" == "iconic=0 client=300x200 origin=100,50" ]] ||
        fail "not at (100, 50) with a client area of 300 x 200: $line"
}

# A click of xdotool at a point of the Windows screen reaches the window under it.
case_click() {
    wine_desktop_start
    wine_program_start "$PROBE_APP" probe_app.exe probe_line
    # The client area starts at (100, 50) of the screen: its middle.
    xdotool mousemove 250 150 click 1
    wait_for "the click to arrive" clicked_probe_line
}

# The power-off request of a program in the desktop reaches the stand-in shutdown.exe beside it,
# which starts with "-s" and a hidden window; Wine's own was never there to be found.
case_shutdown() {
    wine_desktop_start
    [[ ! -e "$WINEPREFIX/drive_c/windows/system32/shutdown.exe" ]] ||
        fail "the prefix holds Wine's own shutdown.exe"
    wine_program_start "$PROBE_APP" probe_app.exe probe_line --shutdown
    wait_for "the stand-in shutdown.exe to start" shutdown_record
    [[ "$(shutdown_record)" == $'argument -s\nstart-up-flags 1\nshow-window 0' ]] ||
        fail "the stand-in was started otherwise: $(shutdown_record)"
}

"case_$1"
