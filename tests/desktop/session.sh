#!/usr/bin/env bash
# A throw-away desktop for end-to-end tests: a virtual X display with a window manager, and on
# request a tray host and a private system bus with a fake login manager. Source it:
#
#   source tests/desktop/session.sh
#   desktop_start [--tray] [--login-manager ok|error|never]
#   login_manager_start [--reply MODE] [--clock real|process] [PREFIX...]   # or start it later
#   app_start [PREFIX-COMMAND...]      # runs $TUMBLIN (default: build/tumblin) under the prefix
#   ...                                # act with xdotool, look with xwininfo/xprop/import
#   (everything is stopped on exit)
#
# Exports DISPLAY, DESKTOP_DIR (a scratch folder), and with --login-manager
# DBUS_SYSTEM_BUS_ADDRESS and LOGIN_LOG (one line per call the fake received). Without it the
# system bus address points nowhere, so nothing can reach the machine's real login manager.
# APP_PID and APP_WINDOW are set by app_start.

set -euo pipefail

desktop_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$desktop_here/../private_bus.sh"

: "${TUMBLIN:=$desktop_here/../../build/tumblin}"
: "${FAKE_LOGIN_MANAGER:=$desktop_here/../../build/tests/fake_login_manager/fake_login_manager}"

desktop_pids=()

fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${DESKTOP_DIR:-}" && -n "${DISPLAY:-}" ]]; then
        import -window root "$DESKTOP_DIR/failure.png" 2>/dev/null &&
            echo "screenshot: $DESKTOP_DIR/failure.png (kept)" >&2 && DESKTOP_KEEP=1
    fi
    exit 1
}

desktop_stop() {
    local i
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        kill "${desktop_pids[i]}" 2>/dev/null || true
    done
    for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do
        wait "${desktop_pids[i]}" 2>/dev/null || true
        # A process under libfaketime that ends by a signal leaves the shared memory named
        # after it, which would stop the next process that gets its number under libfaketime.
        rm -f "/dev/shm/faketime_shm_${desktop_pids[i]}" "/dev/shm/sem.faketime_sem_${desktop_pids[i]}"
    done
    desktop_pids=()
    private_bus_stop
    if [[ -n "${DESKTOP_DIR:-}" && -z "${DESKTOP_KEEP:-}" ]]; then
        rm -rf "$DESKTOP_DIR"
    fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after SECONDS.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

desktop_start() {
    local tray=0 login_reply=""
    while (($# > 0)); do
        case "$1" in
        --tray) tray=1 ;;
        --login-manager)
            login_reply=$2
            shift
            ;;
        *) fail "desktop_start: unknown option $1" ;;
        esac
        shift
    done
    trap desktop_stop EXIT
    DESKTOP_DIR=$(mktemp -d)
    export DESKTOP_DIR
    # Never the machine's own buses.
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/system_bus_socket
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session_bus_socket
    export XDG_RUNTIME_DIR="$DESKTOP_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export TZ=UTC LC_ALL=C.UTF-8

    # Xvfb servers started side by side race for a display number (the loser may take the
    # winner's socket away), so ours start one at a time; a display that still fails is tried
    # again with a new server.
    local attempt xvfb_pid openbox_pid lock_fd
    for attempt in 1 2 3; do
        exec {lock_fd}>"${TMPDIR:-/tmp}/tumblin-xvfb-start.lock"
        flock -w 120 "$lock_fd" || fail "no turn to start Xvfb"
        : >"$DESKTOP_DIR/display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$DESKTOP_DIR/display" \
            {lock_fd}>&- 2>"$DESKTOP_DIR/xvfb.log" &
        xvfb_pid=$!
        desktop_pids+=("$xvfb_pid")
        wait_until 20 test -s "$DESKTOP_DIR/display" || fail "Xvfb did not start"
        export DISPLAY=":$(cat "$DESKTOP_DIR/display")"
        wait_until 20 xdpyinfo || true
        exec {lock_fd}>&-
        if xdpyinfo >/dev/null 2>&1; then
            openbox --sm-disable >"$DESKTOP_DIR/openbox.log" 2>&1 &
            openbox_pid=$!
            OPENBOX_PID=$openbox_pid
            desktop_pids+=("$openbox_pid")
            # openbox names itself (_NET_SUPPORTING_WM_CHECK) before it has read its theme and
            # set up its desktops; a window mapped in between can stay unmanaged and unmapped.
            if wait_until 30 openbox_ready &&
                sleep 0.2 && kill -0 "$openbox_pid" 2>/dev/null && kill -0 "$xvfb_pid" 2>/dev/null
            then
                break
            fi
            kill "$openbox_pid" 2>/dev/null || true
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        ((attempt < 3)) || fail "no display with a window manager: $(cat "$DESKTOP_DIR/openbox.log")"
    done

    if ((tray)); then
        tray_host_start
    fi

    if [[ -n "$login_reply" ]]; then
        private_bus_start || fail "private bus did not start"
        login_manager_start --reply "$login_reply"
    fi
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

openbox_ready() {
    local root
    root=$(xprop -root _NET_SUPPORTING_WM_CHECK _OB_THEME _NET_CURRENT_DESKTOP) &&
        grep -q "window id" <<<"$root" && ! grep -q "not found" <<<"$root"
}

# Starts the XEmbed tray host and waits until it owns the tray selection.
tray_host_start() {
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
        >"$DESKTOP_DIR/trayer.log" 2>&1 &
    TRAY_PID=$!
    desktop_pids+=("$TRAY_PID")
    wait_until 10 xdotool search --class trayer || fail "trayer did not start"
}

# app_start [PREFIX...]: starts the program, waits for its window to be mapped, sets APP_PID
# and APP_WINDOW.
app_start() {
    "$@" "$TUMBLIN" >"$DESKTOP_DIR/app.log" 2>&1 &
    APP_PID=$!
    desktop_pids+=("$APP_PID")
    wait_until 20 xdotool search --onlyvisible --pid "$APP_PID" --name '^Тумблин$' ||
        fail "the main window did not appear: $(app_state)"
    APP_WINDOW=$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Тумблин$' | head -n 1)
}

# What the program and its windows are doing, for a failure message.
app_state() {
    local window
    if process_ended "$APP_PID"; then
        echo "the program has ended"
    else
        echo "the program runs ($(tr '\0' ' ' <"/proc/$APP_PID/wchan"), threads:" \
            "$(awk '{print $3}' /proc/"$APP_PID"/task/*/stat 2>/dev/null | sort | uniq -c | paste -sd ' '))"
    fi
    echo "openbox: $(tr '\0' ' ' <"/proc/${OPENBOX_PID:-0}/wchan" 2>/dev/null)" \
        "$(awk '{print $3}' "/proc/${OPENBOX_PID:-0}/stat" 2>/dev/null)"
    for window in $(xdotool search --all --pid "$APP_PID" --name '' 2>/dev/null); do
        echo "window $window '$(xdotool getwindowname "$window")':" \
            "$(xwininfo -id "$window" | grep -E 'Map State' | sed 's/^ *//')," \
            "$(xwininfo -tree -id "$window" | grep -E 'Parent window' | sed 's/^ *//')," \
            "$(xprop -id "$window" WM_STATE _NET_WM_STATE WM_HINTS | paste -sd ' ')"
    done
    cat "$DESKTOP_DIR/app.log"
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

# process_ended PID: true once the process has exited.
process_ended() {
    ! kill -0 "$1" 2>/dev/null
}
