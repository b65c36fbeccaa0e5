#!/usr/bin/env bash
# The Windows desktop harness itself (tests/wine/wine_desktop.sh), with a small window of its own
# (PROBE_APP, tests/wine/desktop_probe_app.cpp): desktop_harness_test.sh CASE.
set -euo pipefail
source "$(dirname "$0")/wine_desktop.sh"
: "${PROBE_APP:?}"

probe_line() {
    wine_window_line "harness probe"
}

clicked_probe_line() {
    wine_window_line "harness probe clicked"
}

# The virtual desktop is the size asked for, in a prefix of the test's own, with a taskbar.
case_screen() {
    wine_desktop_start
    local windows
    windows=$(wine_windows)
    grep -qx 'screen 1024 768' <<<"$windows" || fail "the screen is not 1024x768: $windows"
    grep -qx 'taskbar 1' <<<"$windows" || fail "no taskbar: $windows"
    [[ "$WINEPREFIX" == "$DESKTOP_DIR/prefix" && "$WINEPREFIX" != "$TUMBLIN_WINE_PREFIX" ]] ||
        fail "the test does not run in a prefix of its own: $WINEPREFIX"
}

# A program's window shows in the desktop where it asked, with its title and client size.
case_window() {
    wine_desktop_start
    wine_app_start "$PROBE_APP"
    wait_until 30 probe_line || fail "the probe's window did not show: $(wine_windows)"
    local line
    line=$(probe_line)
    [[ "$(wine_window_field "$line" client)" == 300,200 ]] || fail "client size: $line"
    [[ "$(wine_window_field "$line" iconic)" == 0 ]] || fail "iconic: $line"
}

# A click of xdotool at a point of the Windows screen reaches the window under it.
case_click() {
    wine_desktop_start
    wine_app_start "$PROBE_APP"
    wait_until 30 probe_line || fail "the probe's window did not show: $(wine_windows)"
    # The client area starts at (100, 50) of the screen: its middle.
    xdotool mousemove 250 150 click 1
    wait_until 10 clicked_probe_line || fail "the click did not arrive: $(wine_windows)"
}

# The power-off request of a program in the desktop reaches the stand-in shutdown.exe beside it,
# which starts with "-s" and a hidden window; Wine's own was never there to be found.
case_shutdown() {
    wine_desktop_start
    [[ ! -e "$WINEPREFIX/drive_c/windows/system32/shutdown.exe" ]] ||
        fail "the prefix holds Wine's own shutdown.exe"
    wine_app_start "$PROBE_APP" --shutdown
    wait_until 30 wine_shutdown_record || fail "the stand-in shutdown.exe did not start"
    local record
    record=$(wine_shutdown_record)
    [[ "$record" == $'argument -s\nuses-show-window 1\nshow-window 0' ]] ||
        fail "the stand-in was started otherwise: $record"
}

"case_$1"
