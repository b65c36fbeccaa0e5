#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A throw-away Wine desktop for the desktop tests of Windows programs: a virtual X display, a
# Wine prefix of its own whose programs all run in one virtual desktop of 1024 x 768 (so that
# Wine's own taskbar and notification area are there), and the program under test in a scratch
# folder with the stand-in shutdown.exe beside it, where WinExec finds it first (the run's
# template prefix has no shutdown.exe of Wine's at all). Source it:
#
#   source tests/wine/wine_desktop.sh
#   wine_desktop_start [DPI]       # display, prefix, desktop (at 96 DPI unless DPI says
#                                  # otherwise); exports DISPLAY, WINEPREFIX, SCRATCH
#   wine_program_start PROGRAM NAME READY [ARGUMENT...]
#                                  # PROGRAM copied to $SCRATCH/app/NAME and started; waits
#                                  # until the command READY succeeds; sets PROGRAM_PID
#   program_start NAME [SHOW]      # tumblin.exe so, until its main window shows
#   probe screen|windows|children H|focus|taskbar|hittest X Y   # window_probe.exe's answer
#   shutdown_record                # what the stand-in was started with, every start's lines
#   (everything is stopped on exit)
#
# Needs WINDOW_PROBE, SHUTDOWN_STAND_IN, TUMBLIN_WINE64, TUMBLIN_WINESERVER and
# TUMBLIN_WINE_PREFIX (the run's template prefix, tests/wine/wine_prefix.sh), and TUMBLIN_EXE
# for program_start. The desktop's own X window lies at (0, 0) of the display, so a point of the
# Windows screen is the same point for xdotool.

set -euo pipefail

: "${TUMBLIN_WINE64:=/usr/lib/wine/wine64}"
: "${TUMBLIN_WINESERVER:=/usr/lib/wine/wineserver}"
: "${WINDOW_PROBE:?}" "${SHUTDOWN_STAND_IN:?}" "${TUMBLIN_WINE_PREFIX:?}"

wine_desktop_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/wine/wine_prefix.sh
source "$wine_desktop_here/wine_prefix.sh"
# shellcheck source=tests/support/virtual_display.sh
source "$wine_desktop_here/../support/virtual_display.sh"

wine_desktop_pids=()
# No Mono or Gecko installers at boot, no menu entries written to the user's desktop.
readonly wine_overrides="mscoree,mshtml=;winemenubuilder.exe=d"

fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${WINEPREFIX:-}" && -n "${DISPLAY:-}" ]]; then
        probe windows 2>/dev/null | grep -v -E 'Default IME|WineDde|OleMainThread' >&2 || true
        import -window root "$SCRATCH/failure.png" 2>/dev/null &&
            echo "screenshot: $SCRATCH/failure.png (kept)" >&2 && WINE_DESKTOP_KEEP=1
    fi
    exit 1
}

wine_desktop_stop() {
    # A stand-in still waiting for its release ends first.
    if [[ -n "${SCRATCH:-}" && -d "$SCRATCH/app" ]]; then
        touch "$SCRATCH/app/shutdown.release"
    fi
    if [[ -n "${WINEPREFIX:-}" ]]; then
        WINEPREFIX="$WINEPREFIX" "$TUMBLIN_WINESERVER" -k 2>/dev/null || true
    fi
    local pid
    for pid in "${wine_desktop_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [[ -n "${SCRATCH:-}" && -z "${WINE_DESKTOP_KEEP:-}" ]]; then
        rm -rf "$SCRATCH"
    fi
}

wine_desktop_start() {
    SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/tumblin-wine.XXXXXX")"
    export SCRATCH
    trap wine_desktop_stop EXIT
    # The run's template prefix (no crash dialog, no Wine shutdown command), and a copy of it of
    # our own whose files are linked, not copied: Wine replaces the files it changes (the
    # registry) rather than writing into them, and the registry files are our own anyway. Where
    # the scratch folder is on another file system than the build (a /tmp of its own), the files
    # are copied.
    wine_template_ready "$TUMBLIN_WINE_PREFIX"
    cp -al "$TUMBLIN_WINE_PREFIX" "$SCRATCH/prefix" 2>/dev/null ||
        { rm -rf "$SCRATCH/prefix" && cp -a "$TUMBLIN_WINE_PREFIX" "$SCRATCH/prefix"; }
    rm -f "$SCRATCH/prefix"/*.reg "$SCRATCH/prefix/.tumblin-template"
    cp "$TUMBLIN_WINE_PREFIX"/*.reg "$SCRATCH/prefix/"
    export WINEPREFIX="$SCRATCH/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="$wine_overrides"
    # Wine's English locale (code pages 1252 and 437) unless the test names another; a locale
    # that the machine lacks is compiled for it. Wine reads file names by it too.
    export LC_ALL=${LC_ALL:-C.UTF-8}
    wine_locale_ready "$SCRATCH/locales" || fail "no locale $LC_ALL"

    # The display, started as the Linux desktop tests start theirs, which run beside these.
    virtual_display_start "$SCRATCH" xvfb || fail "the virtual display did not start"
    wine_desktop_pids+=("$VIRTUAL_DISPLAY_PID")
    DISPLAY=$VIRTUAL_DISPLAY
    export DISPLAY
    # The prefix's server, persistent, with its output away from ctest's pipes (or ctest would
    # wait for it to end); it is ended on exit, and also when this shell is killed (a test that
    # runs out of time), by a watch of its own. The watch is started from a subshell so that it
    # is no child of this shell, whose last "wait" would otherwise wait for it.
    (wine_server_start "$WINEPREFIX" "$$")
    # Every program of the prefix runs in the one virtual desktop.
    "$TUMBLIN_WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Tumblin /f \
        >/dev/null 2>&1 </dev/null
    "$TUMBLIN_WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Tumblin /d 1024x768 /f \
        >/dev/null 2>&1 </dev/null
    if [[ -n "${1:-}" ]]; then
        "$TUMBLIN_WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
            >/dev/null 2>&1 </dev/null
    fi
    # The desktop with its taskbar and notification area. On a loaded machine Wine now and then
    # loses a process it starts ("Internal error"): a desktop that does not come up is started
    # again, up to three times.
    local attempt explorer i
    for ((attempt = 0; attempt < 3; attempt++)); do
        "$TUMBLIN_WINE64" explorer /desktop=Tumblin,1024x768 >>"$SCRATCH/explorer.log" 2>&1 \
            </dev/null &
        explorer=$!
        wine_desktop_pids+=("$explorer")
        for ((i = 0; i < 300; i++)); do
            probe taskbar 2>/dev/null | grep -q . && return 0
            # Gone without a desktop: start it again at once.
            if ! kill -0 "$explorer" 2>/dev/null && ! probe taskbar 2>/dev/null | grep -q .; then
                break
            fi
            sleep 0.1
        done
    done
    fail "the Wine desktop's taskbar did not come up"
}

probe() {
    "$TUMBLIN_WINE64" "$WINDOW_PROBE" "$@" 2>/dev/null | tr -d '\r'
}

# wine_program_start PROGRAM NAME READY [ARGUMENT...]: copies PROGRAM to $SCRATCH/app/NAME with
# the stand-in shutdown.exe beside it, starts it from there with the arguments, and waits until
# the command READY succeeds (its window shows). Sets PROGRAM_PID.
wine_program_start() {
    local program="$1" name="$2" ready="$3"
    shift 3
    wine_app_folder_ready
    cp "$program" "$SCRATCH/app/$name"
    # Started again where Wine lost the process before it showed a window (see above).
    local attempt i
    for ((attempt = 0; attempt < 3; attempt++)); do
        (cd "$SCRATCH/app" &&
            exec "$TUMBLIN_WINE64" "$name" "$@" >>"$SCRATCH/program.log" 2>&1 </dev/null) &
        PROGRAM_PID=$!
        wine_desktop_pids+=("$PROGRAM_PID")
        for ((i = 0; i < 300; i++)); do
            "$ready" >/dev/null 2>&1 && return 0
            kill -0 "$PROGRAM_PID" 2>/dev/null || break
            sleep 0.1
        done
    done
    fail "waited in vain for the window of $name"
}

# The scratch folder the program runs from, with the stand-in shutdown.exe in it.
wine_app_folder_ready() {
    mkdir -p "$SCRATCH/app"
    cp "$SHUTDOWN_STAND_IN" "$SCRATCH/app/shutdown.exe"
}

# Starts tumblin.exe as $SCRATCH/app/NAME and waits until its main window is shown. With a show
# state after the name (7 run minimised, 3 maximised), it is started with that state, as a
# shortcut so set starts it, and the caller waits for what it expects.
program_start() {
    local name="$1"
    shift
    : "${TUMBLIN_EXE:?}"
    if (($# > 0)); then
        wine_app_folder_ready
        cp "$TUMBLIN_EXE" "$SCRATCH/app/$name"
        # The program keeps the launcher's output open: it goes to a file, not to a pipe.
        (cd "$SCRATCH/app" && "$TUMBLIN_WINE64" "$WINDOW_PROBE" launch "$1" "$name" \
            >"$SCRATCH/program.log" 2>&1 </dev/null)
        return 0
    fi
    wine_program_start "$TUMBLIN_EXE" "$name" main_window_line
}

# What the stand-in shutdown.exe beside the program was started with: for each start one line
# per argument, then its start-up flags and show state; fails while it has not started.
shutdown_record() {
    cat "$SCRATCH/app/shutdown.record" 2>/dev/null
}

# Runs COMMAND... every 0.1 s until it succeeds, for at most 30 s (Wine is slow to start programs
# on a loaded machine); fails naming WHAT otherwise.
wait_for() {
    local what="$1" i
    shift
    for ((i = 0; i < 300; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "waited in vain for $what"
}

# The probe's line of the main window, while it is visible.
main_window_line() {
    probe windows | grep -E '^[0-9]+ TumblinMainWindow visible=1 '
}

# The handle of the top-level window of class CLASS.
window_of_class() {
    probe windows | awk -v class="$1" '$2 == class { print $1; exit }' | grep .
}
