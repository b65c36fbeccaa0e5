#!/usr/bin/env bash
# A Windows desktop for end-to-end tests of Windows programs: Wine's virtual desktop, with its
# taskbar and notification area, on a virtual display (tests/desktop/session.sh), in a Wine
# prefix of the test's own (a copy of the run's template, tests/wine/wine_prefix.sh), so that
# such tests may run side by side. Source it:
#
#   source tests/wine/wine_desktop.sh
#   wine_desktop_start                  # the display, the prefix, the desktop "tumblin" 1024x768
#   wine_app_start PROGRAM [ARGUMENT...] # PROGRAM from a scratch folder, the stand-in
#                                       # shutdown.exe beside it; sets APP_PID, APP_FOLDER
#   wine_windows                        # what the desktop shows (tests/wine/window_probe.cpp)
#   wine_window_line TITLE              # the line of wine_windows for the visible window TITLE
#   wine_shutdown_record                # what the stand-in shutdown.exe was started with
#   (everything is stopped on exit)
#
# Needs TUMBLIN_WINE64, TUMBLIN_WINESERVER, TUMBLIN_WINE_PREFIX (the template), WINDOW_PROBE and
# FAKE_SHUTDOWN (cmake/windows_tests.cmake sets them). Exports WINEPREFIX, WINEDEBUG,
# WINEDLLOVERRIDES and DISPLAY. The desktop's own X window lies at (0, 0) of the display, so a
# point of the Windows screen is the same point for xdotool.

set -euo pipefail

wine_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$wine_here/../desktop/session.sh"
source "$wine_here/wine_prefix.sh"

: "${TUMBLIN_WINE64:?}" "${TUMBLIN_WINESERVER:?}" "${TUMBLIN_WINE_PREFIX:?}"
: "${WINDOW_PROBE:?}" "${FAKE_SHUTDOWN:?}"

wine_desktop_name=tumblin
wine_desktop_size=1024x768

# The desktop's X window, once it shows.
wine_desktop_window() {
    xdotool search --name "^$wine_desktop_name - Wine desktop\$" | head -n 1 | grep .
}

wine_desktop_start() {
    desktop_start
    # The template must not be made inside the test's own environment (desktop_prepare's
    # locale and zone): the template belongs to the whole run.
    WINEPREFIX=$(wine_private_prefix "$TUMBLIN_WINE_PREFIX" "$DESKTOP_DIR")
    export WINEPREFIX
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG="${WINEDEBUG:--all}"
    at_desktop_exit "\"\$TUMBLIN_WINESERVER\" --kill >/dev/null 2>&1"
    # Every program of the prefix opens in the one virtual desktop, which has Wine's taskbar
    # and notification area (its "shell").
    local key='HKCU\Software\Wine\Explorer'
    {
        "$TUMBLIN_WINE64" reg add "$key" /v Desktop /t REG_SZ /d "$wine_desktop_name" /f
        "$TUMBLIN_WINE64" reg add "$key\\Desktops" /v "$wine_desktop_name" /t REG_SZ \
            /d "$wine_desktop_size" /f
        "$TUMBLIN_WINE64" reg add "$key\\Desktops\\$wine_desktop_name" /v EnableShell \
            /t REG_DWORD /d 1 /f
    } </dev/null >>"$DESKTOP_DIR/wine.log" 2>&1 || fail "cannot set up the virtual desktop"
    "$TUMBLIN_WINE64" explorer "/desktop=$wine_desktop_name,$wine_desktop_size" \
        </dev/null >>"$DESKTOP_DIR/wine.log" 2>&1 &
    desktop_pids+=($!)
    wait_until 30 wine_desktop_window || fail "Wine's virtual desktop did not show"
    wait_until 30 wine_taskbar_shows || fail "the virtual desktop has no taskbar"
}

wine_taskbar_shows() {
    wine_windows | grep -qx 'taskbar 1'
}

# What the desktop shows, from inside it.
wine_windows() {
    "$TUMBLIN_WINE64" "$WINDOW_PROBE" </dev/null 2>>"$DESKTOP_DIR/wine.log" | tr -d '\r'
}

# The line of the visible top-level window whose title is TITLE; fails where there is none.
wine_window_line() {
    wine_windows | awk -v title="$1" '
        /^window / && / visible=1 / && substr($0, index($0, " title=") + 7) == title { print; found = 1 }
        END { exit !found }'
}

# wine_window_field LINE NAME: the value of NAME= in a line of wine_windows.
wine_window_field() {
    sed -n "s/.* $2=\\([^ ]*\\).*/\\1/p" <<<"$1"
}

wine_app_start() {
    local program=$1
    shift
    APP_FOLDER=$DESKTOP_DIR/app
    mkdir -p "$APP_FOLDER"
    cp "$program" "$APP_FOLDER/"
    cp "$FAKE_SHUTDOWN" "$APP_FOLDER/shutdown.exe"
    (cd "$APP_FOLDER" && exec "$TUMBLIN_WINE64" "$APP_FOLDER/$(basename "$program")" "$@" \
        </dev/null >>"$DESKTOP_DIR/app.log" 2>&1) &
    APP_PID=$!
    desktop_pids+=("$APP_PID")
    # A stand-in that was started waits for this before it ends.
    at_desktop_exit "touch \"\$APP_FOLDER/shutdown.release\""
}

# What the stand-in shutdown.exe beside the program recorded; fails while it has not started.
wine_shutdown_record() {
    cat "$APP_FOLDER/shutdown.record" 2>/dev/null
}
