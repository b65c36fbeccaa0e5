#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A throw-away desktop for end-to-end tests: a virtual X display with a window manager, and on
# request a tray host and a private system bus with a fake login manager. Source it:
#
#   source tests/desktop/session.sh
#   desktop_start [--tray] [--session-bus] [--login-manager ok|error|never]
#                 [--window-manager-config FILE]
#   login_manager_start [--reply MODE] [--clock real|process] [PREFIX...]   # or start it later
#   app_start [PREFIX-COMMAND...]      # runs $TUMBLIN (default: build/tumblin) under the prefix,
#                                      # with the arguments in the array APP_ARGS (none by default)
#   ...                                # act with xdotool, look with xwininfo/xprop/import
#   (everything is stopped on exit)
#
# Exports DISPLAY, DESKTOP_DIR (a scratch folder), and with --login-manager
# DBUS_SYSTEM_BUS_ADDRESS and LOGIN_LOG (one line per call the fake received). Without it the
# system bus address points nowhere, so nothing can reach the machine's real login manager.
# --session-bus makes a private bus (the login manager's, when there is one) the session bus;
# without it the session bus address points nowhere too. --window-manager-config hands openbox
# a configuration file of the caller's instead of the user's or the system's.
# APP_PID and APP_WINDOW are set by app_start. A caller that must write into DESKTOP_DIR before
# the display starts calls desktop_prepare first.

set -euo pipefail

desktop_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$desktop_here/../private_bus.sh"
source "$desktop_here/../support/virtual_display.sh"

# Where this machine's libraries and their helper programs live (/usr/lib/x86_64-linux-gnu on
# amd64).
# shellcheck disable=SC2034 # for the scripts that source this
system_libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)

: "${TUMBLIN:=$desktop_here/../../build/tumblin}"
: "${FAKE_LOGIN_MANAGER:=$desktop_here/../../build/tests/fake_login_manager/fake_login_manager}"

# The engine's facts (tests/support/read_engine_facts.sh), as the build wrote them.
: "${ENGINE_FACTS:=$desktop_here/../../build/tests/engine_facts.sh}"
source "$desktop_here/../support/read_engine_facts.sh"

desktop_pids=()

fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${APP_WINDOW:-}" ]]; then
        window_state_dump "$APP_WINDOW" >&2 2>/dev/null || true
    fi
    local log
    for log in "${DESKTOP_DIR:-/nonexistent}"/*.log; do
        [[ -s "$log" ]] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    if [[ -n "${DESKTOP_DIR:-}" && -n "${DISPLAY:-}" ]]; then
        import -window root "$DESKTOP_DIR/failure.png" 2>/dev/null &&
            echo "screenshot: $DESKTOP_DIR/failure.png (kept)" >&2 && DESKTOP_KEEP=1
    fi
    exit 1
}

# What the window manager and the X server make of WINDOW, and which started processes live.
window_state_dump() {
    echo "--- window $1: $(xprop -id "$1" WM_STATE | awk '/window state:/ { print "WM_STATE " $3 }')," \
        "$(xwininfo -id "$1" | grep 'Map State')"
    xprop -root _NET_CLIENT_LIST _NET_ACTIVE_WINDOW
    xwininfo -root -tree | grep -E 'tumblin|trayer'
    local IFS=,
    ((${#desktop_pids[@]} == 0)) || ps -o pid,stat,args -p "${desktop_pids[*]}"
}

# at_desktop_exit COMMAND: runs COMMAND when the test ends, before the desktop is stopped, the
# last one added first. The one EXIT trap is the desktop's; nothing replaces it.
desktop_exit_hooks=()
at_desktop_exit() {
    desktop_exit_hooks+=("$1")
}

desktop_exit() {
    local status=$? i
    for ((i = ${#desktop_exit_hooks[@]} - 1; i >= 0; i--)); do
        eval "${desktop_exit_hooks[i]}" || true
    done
    desktop_stop
    if ! desktop_stopped_all; then
        echo "FAIL: the test left processes of its own running (stopped now)" >&2
        exit 1
    fi
    exit "$status"
}

# desktop_stop: everything the test started is asked to end; what has not ended 15 s later (a
# session manager that runs its own logout first, on a loaded machine) is killed, so that the
# test's end never waits without limit.
desktop_stop() {
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null || true
    done
    wait_until 15 none_running "${desktop_pids[@]}" ||
        kill -KILL "${desktop_pids[@]}" 2>/dev/null || true
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        wait "${desktop_pids[i]}" 2>/dev/null || true
    done
    desktop_pids=()
    private_bus_stop
    if [[ -n "${DESKTOP_DIR:-}" && -z "${DESKTOP_KEEP:-}" ]]; then
        rm -rf "$DESKTOP_DIR"
    fi
}

# none_running PID...: none of them runs (one that ended and was not yet waited for is a zombie).
none_running() {
    local pid state
    for pid; do
        state=$(ps -o stat= -p "$pid" 2>/dev/null) || continue
        [[ "$state" == Z* ]] || return 1
    done
}

# Every process a test starts inherits DESKTOP_MARK in its environment (desktop_prepare exports
# it), whichever account it runs under; so what outlives the test can be found, even a
# grandchild that a kept PID never named.
desktop_marked_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ "$pid" == "$$" || "$pid" == "$BASHPID" ]] && continue
        grep -qzxF "DESKTOP_MARK=$DESKTOP_MARK" "$environ" 2>/dev/null && echo "$pid"
    done
}

no_marked_process() { [[ -z "$(desktop_marked_processes)" ]]; }

# desktop_stopped_all: true when no process of the test's outlives it. Any that still runs a
# few seconds after the desktop was stopped is listed, killed, and makes this false.
desktop_stopped_all() {
    [[ -n "${DESKTOP_MARK:-}" ]] || return 0
    local survivors=()
    wait_until 5 no_marked_process && return 0
    mapfile -t survivors < <(desktop_marked_processes)
    ((${#survivors[@]} > 0)) || return 0
    ps -o pid,ppid,user,args -p "$(IFS=,; echo "${survivors[*]}")" >&2 || true
    kill -KILL "${survivors[@]}" 2>/dev/null || true
    return 1
}

# hide_system_autostart CONFIG_HOME: a session manager started with CONFIG_HOME as the user's
# configuration starts none of the machine's autostart programs (a machine with several desktops
# installed has dozens: screen savers, applets, agents that call the login manager). Each gets
# the user's override that the autostart rules provide, an entry of the same name that is
# hidden; a session manager reads the machine's folder whatever XDG_CONFIG_DIRS says.
hide_system_autostart() {
    local entry
    mkdir -p "$1/autostart"
    for entry in /etc/xdg/autostart/*.desktop; do
        [[ -e "$entry" ]] || continue
        printf '[Desktop Entry]\nHidden=true\n' >"$1/autostart/${entry##*/}"
    done
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after SECONDS.
wait_until() {
    virtual_display_poll "$@"
}

# holds SECONDS COMMAND...: COMMAND succeeds now and still does after SECONDS (for "nothing
# happens" checks).
holds() {
    local seconds=$1
    shift
    "$@" || return 1
    sleep "$seconds"
    "$@"
}

# desktop_prepare: the scratch folder and an environment that reaches nothing of the machine's;
# desktop_start does it unless it was done.
desktop_prepare() {
    [[ -z "${desktop_prepared:-}" ]] || return 0
    desktop_prepared=1
    trap desktop_exit EXIT
    DESKTOP_DIR=$(mktemp -d)
    export DESKTOP_DIR
    DESKTOP_MARK="$DESKTOP_DIR"
    export DESKTOP_MARK
    # Never the caller's Wayland compositor: these desktops are X11 ones.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE
    # Never the machine's own buses.
    export DBUS_SYSTEM_BUS_ADDRESS=$nowhere_system_bus
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session_bus_socket
    export XDG_RUNTIME_DIR="$DESKTOP_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export TZ=UTC LC_ALL=C.UTF-8
}
nowhere_system_bus=unix:path=/nonexistent/system_bus_socket

desktop_start() {
    local tray=0 session_bus=0 login_reply=""
    window_manager_options=()
    while (($# > 0)); do
        case "$1" in
        --tray) tray=1 ;;
        --session-bus) session_bus=1 ;;
        --login-manager)
            login_reply=$2
            shift
            ;;
        --window-manager-config)
            window_manager_options=(--config-file "$2")
            shift
            ;;
        *) fail "desktop_start: unknown option $1" ;;
        esac
        shift
    done
    desktop_prepare

    # Displays started side by side by parallel tests now and then collide on one display
    # number; a fresh attempt then gets a free one.
    local attempt
    for attempt in 1 2 3; do
        display_and_window_manager_start && break
        ((attempt < 3)) || fail "no display with a window manager could be started"
        echo "note: the display or its window manager did not come up; another is started" >&2
    done
    if ((tray)); then
        tray_host_start
    fi

    if ((session_bus)); then
        private_bus_start --session || fail "private bus did not start"
        # The session bus only; the system bus is the fake login manager's or none.
        [[ -n "$login_reply" ]] || export DBUS_SYSTEM_BUS_ADDRESS=$nowhere_system_bus
    elif [[ -n "$login_reply" ]]; then
        private_bus_start || fail "private bus did not start"
    fi
    if [[ -n "$login_reply" ]]; then
        login_manager_start --reply "$login_reply"
    fi
}

# Starts Xvfb and openbox on it; returns non-zero, with both stopped again, when either fails.
display_and_window_manager_start() {
    local xvfb wm
    if virtual_display_start "$DESKTOP_DIR" xvfb; then
        xvfb=$VIRTUAL_DISPLAY_PID
        DISPLAY=$VIRTUAL_DISPLAY
        export DISPLAY
        openbox --sm-disable "${window_manager_options[@]}" >>"$DESKTOP_DIR/openbox.log" 2>&1 &
        wm=$!
        if "$desktop_here/window_manager_ready" 10 2>>"$DESKTOP_DIR/openbox.log" &&
            kill -0 "$wm" 2>/dev/null; then
            desktop_pids+=("$xvfb" "$wm")
            return 0
        fi
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    return 1
}

# login_manager_start [--reply ok|error|never] [--clock real|process] [PREFIX...]: starts the
# fake login manager on the bus that DBUS_SYSTEM_BUS_ADDRESS names, under the prefix, and waits
# until it serves. Exports LOGIN_LOG; sets LOGIN_MANAGER_PID.
login_manager_start() {
    local options=()
    while [[ "${1:-}" == --reply || "${1:-}" == --clock ]]; do
        options+=("$1" "$2")
        shift 2
    done
    export LOGIN_LOG="$DESKTOP_DIR/login.log"
    touch "$LOGIN_LOG"
    : >"$DESKTOP_DIR/fake_login_manager.out"
    "$@" "$FAKE_LOGIN_MANAGER" --log "$LOGIN_LOG" "${options[@]}" \
        >"$DESKTOP_DIR/fake_login_manager.out" 2>&1 &
    LOGIN_MANAGER_PID=$!
    desktop_pids+=("$LOGIN_MANAGER_PID")
    wait_until 10 grep -q ready "$DESKTOP_DIR/fake_login_manager.out" ||
        fail "the fake login manager did not start: $(cat "$DESKTOP_DIR/fake_login_manager.out")"
}

# Starts the XEmbed tray host and waits until it owns the tray selection. It may be started
# again after tray_host_stop.
tray_host_start() {
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
        >>"$DESKTOP_DIR/trayer.log" 2>&1 &
    TRAY_PID=$!
    desktop_pids+=("$TRAY_PID")
    wait_until 10 xdotool search --class trayer || fail "trayer did not start"
}

tray_host_stop() {
    kill "$TRAY_PID"
    wait "$TRAY_PID" 2>/dev/null || true
}

# app_start [PREFIX...]: starts the program, waits for its window to be mapped, sets APP_PID
# and APP_WINDOW.
app_start() {
    app_launch "$@"
    wait_until 20 app_window --onlyvisible || fail "the main window did not appear"
    APP_WINDOW=$(app_window --onlyvisible)
    # A program meant to run on a simulated clock must really be on it.
    if [[ " $* " == *" LD_PRELOAD="*faketime* ]]; then
        declare -F sim_clock_confirm_process >/dev/null ||
            fail "app_start: libfaketime outside sim_clock.sh, with nothing to check that it works"
        sim_clock_confirm_process "$APP_PID"
    fi
}

# app_launch [PREFIX...]: starts the program and sets APP_PID, without waiting for its window.
APP_ARGS=()
app_launch() {
    "$@" "$TUMBLIN" "${APP_ARGS[@]}" >"$DESKTOP_DIR/app.log" 2>&1 &
    APP_PID=$!
    desktop_pids+=("$APP_PID")
}

# app_window [XDOTOOL-SEARCH-OPTION...]: the program's main window, as xdotool finds it.
app_window() {
    local window
    window=$(xdotool search --all "$@" --pid "$APP_PID" --name '^Тумблин$' 2>/dev/null |
        head -n 1) ||
        true
    [[ -n "$window" ]] && echo "$window"
}

# frame_corner WINDOW: "X,Y" of the outer top-left corner of the window's frame: the client's
# corner less the frame extents that the window manager declares (none without a decoration).
frame_corner() {
    local x y left=0 top=0 extents
    read -r x y < <(xwininfo -id "$1" |
        awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
    if [[ "$extents" =~ =\ ([0-9]+),\ [0-9]+,\ ([0-9]+),\ [0-9]+$ ]]; then
        left=${BASH_REMATCH[1]} top=${BASH_REMATCH[2]}
    fi
    echo "$((x - left)),$((y - top))"
}

# client_size WINDOW: "WIDTHxHEIGHT" of the window's client area.
client_size() {
    xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# click WINDOW X Y [BUTTON]: a click at client coordinates.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

# activate WINDOW: gives it the keyboard focus and waits for that.
activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
}

# crop WINDOW X Y W H FILE: a screenshot of part of the window's client area.
crop() {
    import -window "$1" -crop "${4}x${5}+${2}+${3}" +repage "$6"
}

# red_columns FILE: how many columns of the picture hold pure red pixels.
red_columns() {
    convert "$1" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' -scale 'x1!' \
        -threshold 1% txt:- | grep -c '#FFFFFF'
}

# other_window: prints a visible window of the program other than its main window (a message
# box, say); fails when there is none.
other_window() {
    local window
    for window in $(xdotool search --all --onlyvisible --pid "$APP_PID" --name ''); do
        if [[ "$window" != "$APP_WINDOW" ]]; then
            echo "$window"
            return 0
        fi
    done
    return 1
}

no_other_window() {
    ! other_window
}

# process_ended PID: true once the process has exited.
process_ended() {
    ! kill -0 "$1" 2>/dev/null
}
