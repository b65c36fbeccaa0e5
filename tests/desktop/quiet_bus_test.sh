#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program with a session bus that does not answer, one case per run, each on its own virtual
# display with trayer:
#   quiet_bus_test.sh CASE    with TUMBLIN (the program) and FAKE_WATCHER set.
# CASE: silent_bus | stopped_bus | dead_bus | late_bus | late_launcher, and silent_bus_gtk,
# stopped_bus_gtk with Qt's GTK theme
# A bus that takes the connection and never says a word (a listener of our own), a bus daemon
# that was stopped (its socket takes connections into the kernel's queue, nobody reads them) and
# one that was killed (its socket is left, nobody listens): the window shows at once, the XEmbed
# icon turns in trayer, and the window closes at once. A stopped bus that comes back: the
# StatusNotifierItem registers with the watcher and Qt's accessibility bridge shows the program
# to a screen reader, each within a deadline of the bus's return; so does a bridge whose
# accessibility launcher comes after the program.
set -euo pipefail
source "$(dirname "$0")/tray.sh"
source "$(dirname "$0")/accessibility.sh"

# As long as the window may take to show with any bus; it shows in well under a second.
show_limit_ms=5000
# As long as closing may take.
close_limit_ms=3000
# How soon after a bus comes back its users join: the program asks again within a few seconds.
join_limit_s=10

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# A bus call that gets no answer within 2 s: the fake holds the caller as a silent bus does.
bus_holds_callers() {
    local status=0
    timeout 2 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId >/dev/null 2>&1 || status=$?
    ((status == 124))
}

# A bus call that fails at once: nothing listens on the socket.
bus_refuses_callers() {
    local status=0
    timeout 2 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId >/dev/null 2>&1 || status=$?
    ((status != 0 && status != 124))
}

silent_listener_start() {
    local socket="$DESKTOP_DIR/silent_bus"
    /usr/bin/python3 - "$socket" >>"$DESKTOP_DIR/silent_bus.log" 2>&1 <<'PYTHON' &
# Takes every connection, reads what comes and never writes a byte; closes on the peer's end.
import selectors, socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(64)
watched = selectors.DefaultSelector()
watched.register(server, selectors.EVENT_READ)
while True:
    for key, _ in watched.select():
        if key.fileobj is server:
            watched.register(server.accept()[0], selectors.EVENT_READ)
        elif not key.fileobj.recv(4096):
            watched.unregister(key.fileobj)
            key.fileobj.close()
PYTHON
    desktop_pids+=("$!")
    wait_until 10 test -S "$socket" || fail "the silent bus did not start listening"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket"
}

# The private session bus's daemon stopped; it is let go on again before the desktop stops it.
bus_stop() {
    kill -STOP "$private_bus_pid"
    at_desktop_exit "kill -CONT $private_bus_pid"
}

# The prefix of the program's command: with gtk_theme, a GNOME desktop, where Qt's platform theme
# is its GTK one, which starts GTK as the program starts.
app_prefix=()
gtk_theme() {
    app_prefix=(env XDG_CURRENT_DESKTOP=GNOME)
}

# Starts the program, checks that its window shows within the limit and that the icon turns in
# trayer; prints how long the window took, in ms.
starts_at_once() {
    local started shown
    started=$(now_ms)
    app_launch "${app_prefix[@]}"
    wait_until $((show_limit_ms / 1000)) app_window --onlyvisible ||
        fail "the main window did not show within $((show_limit_ms / 1000)) s"
    shown=$(now_ms)
    APP_WINDOW=$(app_window --onlyvisible)
    main=$(printf '0x%x' "$APP_WINDOW")
    echo "window shown after $((shown - started)) ms"
    if ((${#app_prefix[@]} > 0)); then
        grep -q libqgtk3 "/proc/$APP_PID/maps" || fail "Qt's GTK theme is not in use"
    fi
    wait_until 10 icon_window >/dev/null || fail "no icon in trayer"
    icon_turns "$(icon_window)" || fail "the icon in trayer does not turn"
}

# Closing the window ends the program within the limit, with status 0.
closes_at_once() {
    local asked ended status=0
    asked=$(now_ms)
    wmctrl -i -c "$main"
    wait_until $((close_limit_ms / 1000)) process_ended "$APP_PID" ||
        fail "the program did not end within $((close_limit_ms / 1000)) s of closing its window"
    ended=$(now_ms)
    echo "ended $((ended - asked)) ms after the close"
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "the program ended with status $status"
}

case_silent_bus() {
    tray_desktop_start --tray
    silent_listener_start
    bus_holds_callers || fail "the silent bus answered, or refused"
    starts_at_once
    # The window works meanwhile: minimising hides it to trayer, a double click brings it back.
    xdotool windowminimize "$main"
    wait_until 15 hidden "$main" || fail "minimising did not hide the window to trayer"
    click_icon "$(icon_window)" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click did not bring the window back"
    closes_at_once
}

case_silent_bus_gtk() {
    gtk_theme
    case_silent_bus
}

case_stopped_bus_gtk() {
    gtk_theme
    case_stopped_bus
}

case_stopped_bus() {
    tray_desktop_start --tray --session-bus
    bus_stop
    bus_holds_callers || fail "the stopped bus answered, or refused"
    starts_at_once
    closes_at_once
}

case_dead_bus() {
    tray_desktop_start --tray --session-bus
    kill -KILL "$private_bus_pid"
    wait "$private_bus_pid" 2>/dev/null || true
    local socket=${DBUS_SESSION_BUS_ADDRESS#unix:path=}
    [[ -S "${socket%%,*}" ]] || fail "the killed bus left no socket"
    bus_refuses_callers || fail "the killed bus's socket still takes callers"
    starts_at_once
    closes_at_once
}

# The bus stops before the program starts and comes back 3 s later, with the watcher and the
# accessibility launcher on it: the item registers and the bridge joins after it answers, and
# the item then takes over from trayer's icon.
case_late_bus() {
    tray_desktop_start --tray --session-bus
    start_watcher
    accessibility_start
    bus_stop
    bus_holds_callers || fail "the stopped bus answered, or refused"
    starts_at_once
    holds 3 test "$(registrations)" == 0 || fail "the item registered with a stopped bus"

    local resumed joined
    kill -CONT "$private_bus_pid"
    resumed=$(now_ms)
    wait_until "$join_limit_s" registered ||
        fail "the item did not register within $join_limit_s s of the bus's return"
    joined=$(now_ms)
    echo "item registered $((joined - resumed)) ms after the bus came back"
    screen_reader application "$join_limit_s" >"$DESKTOP_DIR/application.txt" ||
        fail "the program did not appear on the accessibility bus after the bus came back"
    echo "on the accessibility bus $(($(now_ms) - resumed)) ms after the bus came back"
    wait_until 10 no_icon_window || fail "trayer's icon stayed while the item is hosted"
    item_service=$(registered_item)
    item_turns || fail "the item's picture does not turn"
    holds 0.5 test "$(registrations)" == 1 || fail "$(registrations) items registered, not one"
    closes_at_once
}

# The accessibility launcher starts after the program, on a bus that answered: the bridge joins
# its bus then, as it does when the launcher was there first.
case_late_launcher() {
    tray_desktop_start --session-bus
    app_start
    accessibility_start
    screen_reader application "$join_limit_s" >"$DESKTOP_DIR/application.txt" ||
        fail "the program did not appear on the accessibility bus of a launcher come later"
}

case_"${1:?usage: quiet_bus_test.sh CASE}"
echo "PASS: $1"
