# Helpers for desktop tests: a private virtual display with a window manager and, where a case
# wants one, an XEmbed notification area (trayer), a private session bus and the program.
# Everything started here is ended by its process id when the test exits.
# Source it from a bash script that runs with `set -euo pipefail`.

work=$(mktemp -d "${TMPDIR:-/tmp}/tumblin-desktop.XXXXXX")
started=()

cleanup() {
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
    done
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -n "${main:-}" ]]; then
        {
            echo "--- main window $main: WM_STATE $(wm_state "$main"), $(xwininfo -id "$main" | grep 'Map State')"
            xprop -root _NET_CLIENT_LIST _NET_ACTIVE_WINDOW
            xwininfo -root -tree | grep -E 'tumblin|trayer'
            ps -o pid,stat,args -p "${started[*]// /,}"
        } >&2 2>/dev/null || true
    fi
    local log
    for log in "$work"/*.log; do
        [[ -s "$log" ]] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after SECONDS.
wait_until() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@"; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        sleep 0.05
    done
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

start_display() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    started+=($!)
    wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# start_window_manager [APPLICATION-RULES]: openbox with a configuration of its own, so that no
# user configuration takes part; APPLICATION-RULES is the content of its <applications>.
start_window_manager() {
    configure_window_manager "${1:-}"
    openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
    started+=($!)
    wait_until 10 window_manager_running || fail "openbox did not start"
    wait_until 10 window_manager_answers || fail "openbox does not handle requests"
}

configure_window_manager() {
    cat >"$work/openbox.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>${1:-}</applications>
</openbox_config>
XML
}

window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# openbox may enter its event loop with events read from the server but not yet handled, and
# handle them only when the next one comes; a window mapped then would wait for it. So ask it
# (for a single desktop) until it answers: from then on it handles events as they come.
window_manager_answers() {
    wmctrl -n 1
    [[ $(xprop -root _NET_NUMBER_OF_DESKTOPS) == *' = 1' ]]
}

tray_pid=
start_tray() {
    trayer --edge top --align right --widthtype request --height 24 --transparent false \
        >>"$work/trayer.log" 2>&1 &
    tray_pid=$!
    started+=($!)
    wait_until 30 tray_panel >/dev/null || fail "trayer did not start"
}

stop_tray() {
    kill "$tray_pid"
    wait "$tray_pid" 2>/dev/null || true
}

# The window of trayer that holds the embedded icons.
tray_panel() {
    local panel
    panel=$(xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ { print $1; exit }')
    [[ -n "$panel" ]] && echo "$panel"
}

# A private session bus, for the cases that need one; the others get none at all.
session_bus=unix:path=/nonexistent
start_session_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
        >"$work/dbus.log" 2>&1 &
    started+=($!)
    wait_until 10 test -s "$work/bus" || fail "dbus-daemon did not start"
    session_bus=$(head -n 1 "$work/bus")
}

# A stand-in StatusNotifierWatcher on the private session bus; it writes "registered SERVICE"
# to watcher.out for each icon that registers.
watcher_pid=
start_watcher() {
    DBUS_SESSION_BUS_ADDRESS=$session_bus "$FAKE_WATCHER" >"$work/watcher.out" \
        2>>"$work/watcher.log" &
    watcher_pid=$!
    started+=($!)
    wait_until 15 watcher_on_bus || fail "the fake watcher did not start"
}
stop_watcher() {
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null || true
}
watcher_on_bus() {
    DBUS_SESSION_BUS_ADDRESS=$session_bus dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q 'boolean true'
}
watcher_gone() { ! watcher_on_bus; }
registered() { grep -q '^registered ' "$work/watcher.out"; }

# The program, with the system bus pointed at nothing: no test may reach the real login manager.
app_pid=
start_app() {
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent DBUS_SESSION_BUS_ADDRESS=$session_bus \
        "$TUMBLIN" >"$work/tumblin.log" 2>&1 &
    app_pid=$!
    started+=($!)
    wait_until 30 main_window >/dev/null || fail "the main window did not appear"
    main=$(main_window)
}

main_window() {
    local id
    id=$(xdotool search --all --pid "$app_pid" --name '^Тумблин$' 2>/dev/null | head -n 1)
    [[ -n "$id" ]] && printf '0x%x\n' "$id"
}

# The icon's own window, embedded in trayer's panel.
icon_window() {
    local panel icon
    panel=$(tray_panel) || return 1
    icon=$(xwininfo -id "$panel" -tree 2>/dev/null |
        awk '/\("tumblin" "tumblin"\)  [1-3][0-9]x[1-3][0-9]\+/ { print $1; exit }')
    [[ -n "$icon" ]] && echo "$icon"
}

no_icon_window() { ! icon_window >/dev/null; }

# What the icon shows now, as a digest of its pixels.
icon_picture() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

# icon_turns ICON: over 12 looks about 100 ms apart, the picture changes nearly every time.
icon_turns() {
    local icon=$1 previous current changes=0 i
    previous=$(icon_picture "$icon")
    for ((i = 0; i < 12; i++)); do
        sleep 0.1
        current=$(icon_picture "$icon")
        [[ "$current" != "$previous" ]] && changes=$((changes + 1))
        previous=$current
    done
    ((changes >= 10))
}

listed() { xprop -root _NET_CLIENT_LIST | grep -qw "$1"; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ { print $3 }'; }
iconic() { listed "$1" && [[ $(wm_state "$1") == Iconic ]]; }
shown_normally() { listed "$1" && mapped "$1" && [[ $(wm_state "$1") == Normal ]]; }
# Hidden: unmapped, withdrawn, and no longer among the window manager's clients (no taskbar
# entry).
hidden() { ! listed "$1" && ! mapped "$1" && [[ -z $(wm_state "$1") ]]; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qw "$1"; }
position() { xwininfo -id "$1" | awk '/Absolute upper-left [XY]/ { printf "%s ", $4 }'; }

# The program's visible windows, to see that no menu or tooltip opens.
visible_windows() { xdotool search --all --onlyvisible --pid "$app_pid" '' 2>/dev/null | sort; }

# click_icon ICON BUTTON [REPEAT]: a click, or a double click, in the middle of the icon.
click_icon() {
    xdotool mousemove --window "$1" 10 10 click --repeat "${3:-1}" --delay 80 "$2"
}
