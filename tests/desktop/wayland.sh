# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Helpers for desktop tests in a Wayland session, on top of tray.sh: a headless compositor from
# Debian (sway, weston or KWin), with Xwayland where asked, waybar as a bar whose tray takes
# StatusNotifierItems, the main window as the compositor sees it, and screenshots. Source it from
# a bash script; everything started is stopped on exit.
#
#   wayland_prepare                      # the scratch folder and a private session bus
#   sway_start [--xwayland] | weston_start | kwin_start [--xwayland]
#                                        # exports WAYLAND_DISPLAY, and DISPLAY with --xwayland
#   waybar_start                         # a bar with a tray only (sway, KWin)
#   keep_screenshot NAME                 # writes SCREENSHOT_DIR/NAME.png when it is set

source "$(dirname "${BASH_SOURCE[0]}")/tray.sh"

wayland_prepare() {
    desktop_prepare
    # Nothing of the caller's own session: its compositor, its X server.
    unset WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_SESSION_TYPE SWAYSOCK
    # As a login manager says it of the sessions it starts (Qt's own choice follows it).
    export XDG_SESSION_TYPE=wayland
    private_bus_start --session || fail "private bus did not start"
    export DBUS_SYSTEM_BUS_ADDRESS=$nowhere_system_bus
    export HOME="$DESKTOP_DIR/home" XDG_CONFIG_HOME="$DESKTOP_DIR/config"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    # The compositor's folder, where it makes its sockets: its own account's (see as_compositor).
    compositor_dir="$DESKTOP_DIR/compositor"
    mkdir -m 700 "$compositor_dir"
    if ((EUID == 0)); then
        chmod 711 "$DESKTOP_DIR"
        chown "$compositor_account" "$compositor_dir"
    fi
}

# as_compositor COMMAND...: runs COMMAND as the account the compositor runs under. sway refuses
# to run as root, so a test run as root runs its compositor as an account without rights;
# otherwise it is the caller's. A command started in the background goes through
# compositor_prefix instead: a function run in the background is a subshell of its own, and the
# PID kept would be that subshell's, not the compositor's.
compositor_account=nobody:nogroup
compositor_prefix=()
if ((EUID == 0)); then
    compositor_prefix=(setpriv --reuid="${compositor_account%%:*}"
        --regid="${compositor_account##*:}" --clear-groups --)
fi
as_compositor() { "${compositor_prefix[@]}" "$@"; }

# sway_start [--xwayland]: sway on its headless backend with one 1024 x 768 output and no bar;
# exports WAYLAND_DISPLAY and SWAYSOCK, and with --xwayland DISPLAY, naming an Xwayland that
# grants the caller access.
sway_start() {
    local xwayland=disable
    [[ "${1:-}" == --xwayland ]] && xwayland=enable
    if ((EUID == 0)) && [[ ! -d /tmp/.X11-unix ]]; then
        # Made as X servers expect it; made by sway's account it would be that account's.
        mkdir -m 1777 /tmp/.X11-unix
    fi
    compositor=sway
    cat >"$DESKTOP_DIR/sway.conf" <<CONF
xwayland $xwayland
output HEADLESS-1 resolution 1024x768 position 0 0
exec env >$compositor_dir/session.env
CONF
    "${compositor_prefix[@]}" env XDG_RUNTIME_DIR="$compositor_dir" HOME="$compositor_dir" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$DESKTOP_DIR/sway.conf" >>"$DESKTOP_DIR/sway.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 20 test -s "$compositor_dir/session.env" || fail "sway did not start"
    SWAYSOCK=$(session_variable SWAYSOCK)
    WAYLAND_DISPLAY="$compositor_dir/$(session_variable WAYLAND_DISPLAY)"
    export SWAYSOCK WAYLAND_DISPLAY
    wait_until 10 swaymsg -t get_version || fail "sway does not answer"
    if [[ "$xwayland" == enable ]]; then
        DISPLAY=$(session_variable DISPLAY)
        export DISPLAY
        [[ -n "$DISPLAY" ]] || fail "sway named no Xwayland display"
        # Xwayland lets its own account in; the program and the checks may run as another.
        as_compositor env DISPLAY="$DISPLAY" xhost "+si:localuser:$(id -un)" \
            >>"$DESKTOP_DIR/sway.log" 2>&1 || fail "Xwayland did not start"
    fi
}
session_variable() { awk -F= -v name="$1" '$1 == name { print substr($0, length(name) + 2) }' \
    "$compositor_dir/session.env"; }

# weston_start: weston's desktop shell on its headless backend, drawing with pixman so that
# weston-screenshooter (allowed by --debug) has pixels to read.
weston_start() {
    compositor=weston
    weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --debug \
        --socket=wayland-tumblin >>"$DESKTOP_DIR/weston.log" 2>&1 &
    desktop_pids+=("$!")
    export WAYLAND_DISPLAY=wayland-tumblin
    wait_until 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fail "weston did not start"
    wait_until 20 grep -q 'launching.*weston-desktop-shell' "$DESKTOP_DIR/weston.log" ||
        fail "weston's shell did not start"
}

# kwin_start [--xwayland]: KWin on its virtual backend, 1024 x 768, on the private session bus
# (where its scripting and screenshot interfaces answer), with Xwayland where asked.
kwin_start() {
    local options=()
    [[ "${1:-}" == --xwayland ]] && options+=(--xwayland)
    # A copy of the program without its file capability (CAP_SYS_RESOURCE, for a larger
    # scheduling budget): a container may refuse to grant it when the program starts, and KWin
    # runs as well without it.
    cp /usr/bin/kwin_wayland "$DESKTOP_DIR/kwin_wayland"
    compositor=kwin
    # Its screen may be read by the test (KWin lets only programs it trusts do so).
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$DESKTOP_DIR/kwin_wayland" --virtual --width 1024 --height 768 --no-lockscreen \
        --no-global-shortcuts --no-kactivities --socket wayland-tumblin "${options[@]}" \
        "sh -c 'env >$DESKTOP_DIR/kwin-session.env'" >>"$DESKTOP_DIR/kwin.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 30 test -s "$DESKTOP_DIR/kwin-session.env" || fail "KWin did not start"
    export WAYLAND_DISPLAY=wayland-tumblin
    if ((${#options[@]} > 0)); then
        DISPLAY=$(awk -F= '$1 == "DISPLAY" { print $2 }' "$DESKTOP_DIR/kwin-session.env")
        XAUTHORITY=$(awk -F= '$1 == "XAUTHORITY" { print $2 }' "$DESKTOP_DIR/kwin-session.env")
        export DISPLAY XAUTHORITY
        [[ -n "$DISPLAY" ]] || fail "KWin named no Xwayland display"
        wait_until 20 xdpyinfo || fail "KWin's Xwayland does not answer"
    fi
    wait_until 20 bus_name_owned org.kde.KWin || fail "KWin is not on the session bus"
}

# kwin_script FILE: runs a KWin script once; what it prints is logged in kwin.log as "js: ...".
kwin_scripts=0
kwin_script() {
    local name="tumblin$((++kwin_scripts))"
    local kwin=(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting)
    "${kwin[@]}" org.kde.kwin.Scripting.loadScript "string:$1" "string:$name" >/dev/null &&
        "${kwin[@]}" org.kde.kwin.Scripting.start >/dev/null
    sleep 0.3
    "${kwin[@]}" org.kde.kwin.Scripting.unloadScript "string:$name" >/dev/null
}

# kwin_window: "MINIMISED ACTIVE X Y WIDTH HEIGHT ID" of the main window as KWin sees it (ID
# names that window: one mapped anew has another).
kwin_window() {
    local mark="state$((kwin_scripts + 1))"
    cat >"$DESKTOP_DIR/state.js" <<JS
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++) {
    var c = clients[i];
    if (c.caption == "Тумблин")
        print("$mark " + c.minimized + " " + (workspace.activeClient == c) + " " +
              c.frameGeometry.x + " " + c.frameGeometry.y + " " +
              c.frameGeometry.width + " " + c.frameGeometry.height + " " + c.internalId);
}
JS
    kwin_script "$DESKTOP_DIR/state.js"
    awk -v mark="js: $mark" 'index($0, mark " ") == 1 { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' \
        "$DESKTOP_DIR/kwin.log" | tail -n 1
}
kwin_minimise() {
    cat >"$DESKTOP_DIR/minimise.js" <<'JS'
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++)
    if (clients[i].caption == "Тумблин") clients[i].minimized = true;
JS
    kwin_script "$DESKTOP_DIR/minimise.js"
}
# kwin_move X Y: moves the main window's frame as the user would by its title bar.
kwin_move() {
    cat >"$DESKTOP_DIR/move.js" <<JS
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++) {
    var c = clients[i];
    if (c.caption == "Тумблин")
        c.frameGeometry = { x: $1, y: $2, width: c.frameGeometry.width,
                            height: c.frameGeometry.height };
}
JS
    kwin_script "$DESKTOP_DIR/move.js"
}
kwin_shows() { [[ $(kwin_window) == "false true "* ]]; }
kwin_minimised() { [[ $(kwin_window) == "true "* ]]; }

# waybar_start: waybar with its tray alone, across the top; its tray is the StatusNotifierWatcher
# and host on the session bus.
waybar_start() {
    mkdir -p "$DESKTOP_DIR/waybar"
    cat >"$DESKTOP_DIR/waybar/config" <<'JSON'
{ "layer": "top", "position": "top", "height": 24, "modules-right": ["tray"],
  "tray": { "icon-size": 16, "spacing": 4 } }
JSON
    printf '* { font-size: 12px; } window#waybar { background: #303030; }\n' \
        >"$DESKTOP_DIR/waybar/style.css"
    waybar --config "$DESKTOP_DIR/waybar/config" --style "$DESKTOP_DIR/waybar/style.css" \
        >>"$DESKTOP_DIR/waybar.log" 2>&1 &
    waybar_pid=$!
    desktop_pids+=("$waybar_pid")
    wait_until 20 watcher_on_bus || fail "waybar's tray did not start its watcher"
}

watcher_gone() { ! watcher_on_bus; }

# waybar_draws_icon: waybar's bar shows the program's icon. Now and then waybar (0.9.17) keeps an
# item that registered with it and never draws it (in CI trials under load, twice in about ten
# runs; its log then reads as in the runs that draw it). So a bar that shows nothing in 15 s is
# started anew once, the icon must register with it again, as with any late watcher, and the
# new bar must draw it.
waybar_draws_icon() {
    wait_until 15 waybar_shows_icon && return 0
    echo "note: waybar did not draw the registered icon in 15 s; waybar is started again"
    kill "$waybar_pid"
    wait_until 10 watcher_gone || fail "waybar's watcher did not leave the bus"
    waybar_start
    wait_until 30 item_with_watcher || fail "the icon did not register with the new waybar"
    wait_until 15 waybar_shows_icon
}

# The program's item among the watcher's (waybar's own or the stand-in's); sets item_service.
item_with_watcher() {
    local name
    for name in $(watcher_items); do
        [[ "$name" == "org.kde.StatusNotifierItem-$APP_PID-1" ]] && item_service=$name && return 0
    done
    return 1
}

# The main window in sway's tree: "VISIBLE FOCUSED SHELL ID X Y WIDTH HEIGHT", from the first
# container with the window's title.
sway_window() {
    swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Тумблин" and node.get("shell"):
        r = node["rect"]
        print(str(node["visible"]).lower(), str(node["focused"]).lower(), node["shell"],
              node["id"], r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)'
}
sway_shows() { [[ $(sway_window) == "true true "* ]]; }
sway_aside() { [[ $(sway_window) == "false "* ]]; }

# screenshot: the screen as keep_screenshot takes it, kept only in DESKTOP_DIR.
screenshot() { SCREENSHOT_DIR='' keep_screenshot look; }

# waybar_shows_icon: the bar (the top 24 rows of the screen) holds more colours than its
# background and border: the icon's.
waybar_shows_icon() {
    screenshot
    (($(convert "$last_screenshot" -crop 1024x24+0+0 -format '%k' info:) > 8))
}

# keep_screenshot NAME: the whole screen as the compositor shows it (grim on sway,
# weston-screenshooter on weston, KWin's own interface), reduced in colours, kept as
# SCREENSHOT_DIR/NAME.png.
keep_screenshot() {
    local name=$1 raw="$DESKTOP_DIR/$1-raw.png" size
    case "$compositor" in
    sway) grim "$raw" ;;
    weston)
        (cd "$DESKTOP_DIR" && rm -f wayland-screenshot-*.png && timeout 20 weston-screenshooter &&
            mv wayland-screenshot-*.png "$raw")
        ;;
    kwin)
        size=$(timeout 20 /usr/bin/python3 "$desktop_here/kwin_screenshot.py" "$DESKTOP_DIR/kwin.bgra") &&
            convert -size "$size" -depth 8 "bgra:$DESKTOP_DIR/kwin.bgra" -alpha off "$raw"
        ;;
    esac || fail "no screenshot could be taken"
    # shellcheck disable=SC2034 # for the tests that read the picture
    last_screenshot=$raw
    if [[ -n "${SCREENSHOT_DIR:-}" ]]; then
        mkdir -p "$SCREENSHOT_DIR"
        convert "$raw" -strip +dither -colors 32 "PNG8:$SCREENSHOT_DIR/$name.png"
    fi
}

# red_box FILE: "X Y WIDTH HEIGHT" around the pure red pixels of a screenshot (the clock's
# digits and the switch's caption); fails when there are none.
red_box() {
    local box
    box=$(convert "$1" -fill black +opaque '#FF0000' -trim info:- 2>/dev/null | awk '{ print $4 }')
    [[ "$box" =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || return 1
    [[ $(convert "$1" -fill black +opaque '#FF0000' -format '%[fx:maxima.r]' info:-) == 1 ]] ||
        return 1
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

# activation_token: a token from the compositor's xdg-activation, asked for as a tray host asks
# for the one it hands over with an activation (XDG_ACTIVATION_TOKEN_CLIENT names the client).
activation_token() {
    [[ -x "${XDG_ACTIVATION_TOKEN_CLIENT:-}" ]] ||
        fail "no client to ask for an activation token (libwayland-dev, wayland-protocols)"
    local token
    token=$(timeout 10 "$XDG_ACTIVATION_TOKEN_CLIENT") || fail "the compositor gave no token"
    [[ -n "$token" ]] || fail "the compositor gave an empty token"
    echo "$token"
}

# activate_icon_with_token TOKEN: a click as Plasma's tray reports it: the token first, then
# the activation, both from one connection (the item takes a token only for the activation of
# the peer that handed it over).
activate_icon_with_token() {
    /usr/bin/python3 - "$item_service" "$1" <<'PY'
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
for method, arguments in (("ProvideXdgActivationToken", GLib.Variant("(s)", (sys.argv[2],))),
                          ("Activate", GLib.Variant("(ii)", (0, 0)))):
    bus.call_sync(sys.argv[1], "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                  arguments, None, Gio.DBusCallFlags.NONE, 10000, None)
PY
}
