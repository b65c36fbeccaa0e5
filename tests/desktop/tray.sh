# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Helpers for the desktop tests of the notification-area icon, on top of session.sh: the icon
# in trayer's panel, the main window as the window manager sees it, and a stand-in
# StatusNotifierWatcher on the private session bus. Source it from a bash script.

source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# The icon's animation as the engine times it: one picture every frame_seconds (for sleep), and
# how many pictures a test may expect in SECONDS.
frame_seconds=$(printf '%d.%03d' $((engine_frame_ms / 1000)) $((engine_frame_ms % 1000)))
pictures_in() { echo $(($1 * 1000 / engine_frame_ms)); }

# tray_desktop_start [--rules APPLICATION-RULES] [DESKTOP-START-OPTION...]: a desktop whose
# openbox runs with a configuration of its own, so that no user configuration takes part;
# APPLICATION-RULES is the content of its <applications>.
tray_desktop_start() {
    local rules=""
    if [[ "${1:-}" == --rules ]]; then
        rules=$2
        shift 2
    fi
    desktop_prepare
    configure_window_manager "$rules"
    desktop_start --window-manager-config "$DESKTOP_DIR/openbox.xml" "$@"
}

configure_window_manager() {
    cat >"$DESKTOP_DIR/openbox.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>${1:-}</applications>
</openbox_config>
XML
}

# Starts the program and waits for its main window, shown or not; sets main to the window's id
# as the window manager's lists spell it.
tray_app_start() {
    app_launch
    wait_until 30 app_window --all || fail "the main window did not appear"
    APP_WINDOW=$(app_window --all)
    # shellcheck disable=SC2034 # for the tray tests
    main=$(printf '0x%x' "$APP_WINDOW")
}

# A stand-in StatusNotifierWatcher on the private session bus; it writes "registered SERVICE"
# to watcher.out for each icon that registers.
watcher_pid=
start_watcher() {
    "$FAKE_WATCHER" >"$DESKTOP_DIR/watcher.out" 2>>"$DESKTOP_DIR/watcher.log" &
    watcher_pid=$!
    desktop_pids+=("$watcher_pid")
    wait_until 15 watcher_on_bus || fail "the fake watcher did not start"
}
stop_watcher() {
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null || true
}
watcher_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
        grep -q 'boolean true'
}
watcher_gone() { ! watcher_on_bus; }
registered() { grep -q '^registered ' "$DESKTOP_DIR/watcher.out"; }

# The window of trayer that holds the embedded icons.
tray_panel() {
    local panel
    panel=$(xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ { print $1; exit }')
    [[ -n "$panel" ]] && echo "$panel"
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

# icon_turns ICON: over 12 looks a frame apart, the picture changes nearly every time.
icon_turns() {
    local icon=$1 previous current changes=0 i
    previous=$(icon_picture "$icon")
    for ((i = 0; i < 12; i++)); do
        sleep "$frame_seconds"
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
visible_windows() { xdotool search --all --onlyvisible --pid "$APP_PID" '' 2>/dev/null | sort; }

# click_icon ICON BUTTON [REPEAT]: a click, or a double click, in the middle of the icon.
click_icon() {
    xdotool mousemove --window "$1" 10 10 click --repeat "${3:-1}" --delay 80 "$2"
}

# The icon as a StatusNotifierItem: its bus name as it registered with the watcher, read from
# watcher.out; its properties and methods over the private session bus.
item_service=
registered_item() { awk '/^registered / { print $2; exit }' "$DESKTOP_DIR/watcher.out"; }
registrations() { grep -c '^registered ' "$DESKTOP_DIR/watcher.out" || true; }
item() {
    dbus-send --session --print-reply --dest="$item_service" /StatusNotifierItem "$@"
}
# item_call METHOD [ARGUMENT...]: ARGUMENTs default to the two coordinates of a click.
item_call() {
    local method=$1
    shift
    (($# > 0)) || set -- int32:0 int32:0
    item "org.kde.StatusNotifierItem.$method" "$@" >/dev/null
}
# item_property NAME: the property's value as dbus-send prints it, on one line.
item_property() {
    item org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "string:$1" |
        tail -n +2 | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}
item_picture() { item_property IconPixmap | md5sum | cut -d' ' -f1; }

# item_turns: over 12 looks a frame apart, the item's picture changes nearly every time.
item_turns() {
    local previous current changes=0 i
    previous=$(item_picture)
    for ((i = 0; i < 12; i++)); do
        sleep "$frame_seconds"
        current=$(item_picture)
        [[ "$current" != "$previous" ]] && changes=$((changes + 1))
        previous=$current
    done
    ((changes >= 10))
}

# new_icon_signals SECONDS: how many NewIcon signals the item sends in that time, counted from
# the first one the monitor sees: the monitor's own start (slow on a loaded machine) is not
# part of the time. The monitor ends on a broken pipe once the count is done.
new_icon_signals() {
    timeout "$(($1 + 3))" dbus-monitor --session \
        "type='signal',interface='org.kde.StatusNotifierItem',member='NewIcon'" 2>/dev/null |
        awk -v span="$1" '/member=NewIcon/ && match($0, /time=[0-9.]+/) {
            t = substr($0, RSTART + 5, RLENGTH - 5) + 0
            if (n == 0) first = t
            if (t - first >= span) exit
            n++
        } END { print n + 0 }' || true
}

# xfce4-panel, a real notification area from Debian, with only its notification-area plugin,
# whose StatusNotifierWatcher and host take StatusNotifierItems. It runs with a configuration of
# its own (in DESKTOP_DIR) and its settings daemon on the private session bus.
xfce_panel_start() {
    export XDG_CONFIG_HOME="$DESKTOP_DIR/config" XDG_CACHE_HOME="$DESKTOP_DIR/cache"
    local channel_dir="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$channel_dir"
    cp "$desktop_here/xfce4-panel.xml" "$channel_dir/xfce4-panel.xml"
    local xfconfd
    xfconfd=$(compgen -G '/usr/lib/*/xfce4/xfconf/xfconfd' | head -n 1) || fail "no xfconfd"
    "$xfconfd" >>"$DESKTOP_DIR/xfconfd.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 10 bus_name_owned org.xfce.Xfconf || fail "xfconfd did not start"
    xfce4-panel >>"$DESKTOP_DIR/xfce4-panel.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 20 watcher_on_bus || fail "xfce4-panel's watcher did not start"
    wait_until 20 xfce_panel_window >/dev/null || fail "xfce4-panel showed no panel"
}
bus_name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
# The panel's window across the bottom of the screen.
xfce_panel_window() {
    local panel
    panel=$(xwininfo -root -tree 2>/dev/null |
        awk '/\("xfce4-panel" "Xfce4-panel"\)  1024x[0-9]+\+0\+/ { print $1; exit }')
    [[ -n "$panel" ]] && echo "$panel"
}
# The items that the watcher of the panel has, one bus name a line.
watcher_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null |
        awk -F'"' '/string "/ { sub(/\/.*/, "", $2); print $2 }'
}
watcher_has_items() { [[ -n $(watcher_items) ]]; }
# panel_icon_box PANEL: "X Y" of the middle of what the panel draws (its one icon), in the
# panel's coordinates; fails while it draws nothing but its background.
panel_icon_box() {
    local box
    # Shaved of the panel's border lines at top and bottom.
    box=$(import -window "$1" png:- 2>/dev/null | convert - -shave 0x3 -fuzz 5% -trim info:- |
        awk '{ print $3 " " $4 }')
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\ [0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || return 1
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    ((w >= 8 && w <= 40 && h >= 8 && h <= 40)) || return 1
    echo "$((x + w / 2)) $((y + 3 + h / 2))"
}
# panel_picture PANEL: a digest of what the panel shows.
panel_picture() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# The windows mapped on the screen (menus and tooltips are mapped top-level windows too).
mapped_windows() {
    xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }' | while read -r window; do
        if mapped "$window"; then echo "$window"; fi
    done | sort
}
