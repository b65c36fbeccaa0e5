#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real notification areas that take StatusNotifierItems show the program's item turning and
# log nothing about it: each is given the turning icon for a few seconds (it fetches the item's
# properties again after every new picture), what it draws must change with the pictures, and
# its log must gain no line meanwhile. A Menu property of
# "/NO_DBUSMENU" made Plasma's tray warn at every picture and waybar and xfce4-panel once per
# registration.
#   tray_host_logs_test.sh CASE
# CASE: xfce_panel (xfce4-panel's notification-area plugin, on X11) |
#       waybar (waybar's tray, on sway headless) |
#       plasma (Plasma's tray applet alone, plasmawindowed org.kde.plasma.systemtray, on X11,
#               with kded5's StatusNotifierWatcher)
set -euo pipefail
source "$(dirname "$0")/wayland.sh"

# The item's properties as the host fetches them, all at once, counted for SECONDS.
host_fetches() {
    timeout "$1" dbus-monitor --session \
        "type='method_call',interface='org.freedesktop.DBus.Properties',member='GetAll',path='/StatusNotifierItem'" \
        2>/dev/null | grep -c 'member=GetAll' || true
}

# log_settles LOG: the host's start-up messages are done: LOG has not grown for 5 s (Plasma's
# applet writes its last ones some 3 s after its window shows, after a pause of 2 s).
log_settles() {
    local log=$1 lines previous=-1 deadline=$((SECONDS + 40))
    while ((SECONDS < deadline)); do
        lines=$(wc -l <"$log")
        ((lines == previous)) && return 0
        previous=$lines
        sleep 5
    done
    fail "the host's log still grows after 40 s: $(tail -n 3 "$log")"
}

# host_draws_turning COMMAND...: what the host draws, as COMMAND prints a digest of it, changes
# again and again: the new pictures reach the host and it draws them. Over 12 looks more than a
# frame apart (a look takes time of its own), at least 6 changes (a loaded machine may miss
# some).
host_draws_turning() {
    local previous current changes=0 i
    previous=$("$@")
    for ((i = 0; i < 12; i++)); do
        sleep "$frame_seconds"
        current=$("$@")
        [[ "$current" != "$previous" ]] && changes=$((changes + 1))
        previous=$current
    done
    ((changes >= 6)) || fail "what the host draws changed $changes times in 12 looks: the pictures do not reach it"
}

# host_takes_item_quietly LOG DRAWING...: with the host up and its log LOG settled, the program
# starts; its item registers, the host fetches it again and again as it turns and draws each new
# picture (host_draws_turning DRAWING), and LOG gains no line.
host_takes_item_quietly() {
    local log=$1 start fetches news
    shift
    log_settles "$log"
    start=$(wc -l <"$log")
    app_launch
    wait_until 30 item_with_watcher || fail "the icon did not register with the host's watcher"
    fetches=$(host_fetches 3)
    # A new picture every frame, each fetched: far more than a third of them in 3 s, unless the
    # host never took the item.
    ((fetches >= $(pictures_in 3) / 3)) ||
        fail "the host fetched the item $fetches times in 3 s: it did not take it"
    host_draws_turning "$@"
    sleep 1
    news=$(tail -n "+$((start + 1))" "$log" | grep -v '^[[:space:]]*$' || true)
    [[ -z "$news" ]] || fail "the host logged while it showed the item: $(sort <<<"$news" | uniq -c | sort -rn | head -n 3)"
    echo "ok: $fetches fetches in 3 s, the drawn icon turns, nothing logged"
}

# bar_picture: a digest of waybar's bar, the top 24 rows of the screen.
bar_picture() {
    screenshot
    convert "$last_screenshot" -crop 1024x24+0+0 rgb:- | md5sum | cut -d' ' -f1
}

case_xfce_panel() {
    tray_desktop_start --session-bus
    xfce_panel_start
    host_takes_item_quietly "$DESKTOP_DIR/xfce4-panel.log" panel_picture "$(xfce_panel_window)"
}

case_waybar() {
    unset QT_QPA_PLATFORM
    wayland_prepare
    sway_start
    waybar_start
    host_takes_item_quietly "$DESKTOP_DIR/waybar.log" bar_picture
}

case_plasma() {
    tray_desktop_start --session-bus
    export HOME="$DESKTOP_DIR/home" XDG_CONFIG_HOME="$DESKTOP_DIR/home/.config"
    export XDG_DATA_HOME="$DESKTOP_DIR/home/.local/share" XDG_CACHE_HOME="$DESKTOP_DIR/home/.cache"
    mkdir -p "$HOME"
    # kded5 takes about 30 s to come up in a fresh home; its watcher is a module it loads on
    # request, as a Plasma session requests it. It starts configuration updates of its own that
    # may outlive it: it runs in a process group of its own, stopped whole at the end.
    setsid kded5 >"$DESKTOP_DIR/kded5.log" 2>&1 &
    local kded=$!
    desktop_pids+=("$kded")
    at_desktop_exit "kill -- -$kded 2>/dev/null"
    wait_until 90 dbus-send --session --print-reply --dest=org.kde.kded5 /kded \
        org.kde.kded5.loadModule string:statusnotifierwatcher || fail "kded5 did not start"
    wait_until 10 watcher_on_bus || fail "kded5 did not start its StatusNotifierWatcher"
    plasmawindowed org.kde.plasma.systemtray >"$DESKTOP_DIR/plasma.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 60 xdotool search --name '^System Tray$' || fail "Plasma's tray applet did not show"
    host_takes_item_quietly "$DESKTOP_DIR/plasma.log" panel_picture \
        "$(xdotool search --name '^System Tray$' | head -n 1)"
}

case="${1:?usage: tray_host_logs_test.sh xfce_panel|waybar|plasma}"
declare -F "case_$case" >/dev/null || fail "unknown case $case"
"case_$case"
echo "PASS: $case"
