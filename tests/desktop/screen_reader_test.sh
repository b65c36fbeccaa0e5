#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a screen reader reads it: the real program on a virtual display, Debian's
# AT-SPI bus and registry on the test's private session bus, accessibility switched on as Orca
# switches it on, and an AT-SPI client (screen_reader.py) that walks the tree, does actions and
# listens for events.
#   screen_reader_test.sh CASE
# CASE: controls | switch | error_box | clock_minute | clock_hour
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"
source "$(dirname "$0")/accessibility.sh"

# Starts the program with the accessibility bus, and checks that the client sees the program's
# application node: the bridge really is on.
start_read() {
    desktop_start --session-bus
    accessibility_start
    app_start
    screen_reader application 20 >"$DESKTOP_DIR/application.txt" ||
        fail "the program did not appear on the accessibility bus"
    controls_now
    # A frame with its caption, as a screen reader announces a window; not a nameless filler.
    awk -F '\t' '$1 == 1 && $2 == "frame" && $3 == "Тумблин" { found = 1 } END { exit !found }' \
        "$DESKTOP_DIR/controls.txt" ||
        fail "the accessibility bus shows no frame 'Тумблин': $(cat "$DESKTOP_DIR/controls.txt")"
}

# controls_now: the program's tree, one node a line (depth, role, name, states, text), into
# controls.txt.
controls_now() {
    controls_read || fail "the tree could not be read"
}

# controls_read: the same for the checks that wait_until repeats, which must not end the test
# (silently: wait_until hides their output) when one reading meets a window that is just
# appearing or going away; the next reading is made on the settled tree.
controls_read() {
    screen_reader controls >"$DESKTOP_DIR/controls.txt"
}

# control ROLE NAME: the line of that node in controls.txt; fails when there is none.
control() {
    awk -F '\t' -v role="$1" -v name="$2" '$2 == role && $3 == name { print; found = 1 }
        END { exit !found }' "$DESKTOP_DIR/controls.txt"
}

# has_state ROLE NAME STATE / lacks_state ROLE NAME STATE: about the node's states.
has_state() {
    control "$1" "$2" | awk -F '\t' -v state="$3" '{ n = split($4, s, ","); for (i = 1; i <= n; i++)
        if (s[i] == state) found = 1 } END { exit !found }'
}
lacks_state() {
    control "$1" "$2" >/dev/null && ! has_state "$@"
}

# A toggle button, pressed (checked) while on, as GTK's toggle buttons read.
switch_role="toggle button"

# switch_reads NAME CHECKED: the switch is named NAME and checked (yes) or not (no).
switch_reads() {
    controls_read || return 1
    control "$switch_role" "$1" >/dev/null || return 1
    if [[ "$2" == yes ]]; then has_state "$switch_role" "$1" checked; else
        lacks_state "$switch_role" "$1" checked; fi
}

# An hour half a day away from now: the alarm the test arms never falls due while it runs.
far_hour() {
    printf '%02d' $(((10#$(date +%H) + 12) % 24))
}

enter_time() {
    activate "$APP_WINDOW"
    xdotool type --delay 30 "$1"
    xdotool key Tab
    xdotool type --delay 30 "$2"
}

case_controls() {
    start_read
    local before after line
    before=$(date +%H:%M)
    controls_now
    after=$(date +%H:%M)
    control text "Часы:" >/dev/null || fail "no field named 'Часы:'"
    control text "Минуты:" >/dev/null || fail "no field named 'Минуты:'"
    control "$switch_role" "Включить" >/dev/null || fail "no switch named 'Включить'"
    has_state "$switch_role" "Включить" focusable || fail "the switch cannot take the focus"
    ! awk -F '\t' '$2 == "check box" || $2 == "filler" || $2 == "unknown" || $2 == "invalid"' \
        "$DESKTOP_DIR/controls.txt" | grep -q . ||
        fail "a node reads as a check box, filler or nothing: $(cat "$DESKTOP_DIR/controls.txt")"
    lacks_state "$switch_role" "Включить" checked || fail "the switch starts checked"
    # The clock is a label of the time it shows, to the minute.
    line=$(awk -F '\t' '$2 == "label" && $3 ~ /^[0-9][0-9]:[0-9][0-9]$/' "$DESKTOP_DIR/controls.txt")
    [[ -n "$line" ]] || fail "no label with the time: $(cat "$DESKTOP_DIR/controls.txt")"
    local shown
    shown=$(cut -f 3 <<<"$line")
    [[ "$shown" == "$before" || "$shown" == "$after" ]] ||
        fail "the clock reads $shown, the time is $before to $after"
}

# The switch read before and after it is flipped by a click, by its toggle action and by its
# press action; the reader is told of each new state and name.
case_switch() {
    start_read
    enter_time "$(far_hour)" 30
    switch_reads "Включить" no || fail "the switch does not read 'Включить', not checked"

    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 5 switch_reads "Выключить" yes ||
        fail "after a click the switch does not read 'Выключить', checked:
$(cat "$DESKTOP_DIR/controls.txt")"

    switch_action Toggle "Выключить" "Включить" 0
    switch_action Press "Включить" "Выключить" 1
}

# switch_action ACTION NAME NEW_NAME CHECKED: the reader's ACTION on the switch named NAME turns it:
# it then reads NEW_NAME, checked (1) or not (0), and the reader was told of both changes.
switch_action() {
    local events="$DESKTOP_DIR/events.txt" checked=no
    (($4)) && checked=yes
    screen_reader action "$switch_role" "$2" "$1" --watch 2 \
        object:state-changed:checked object:property-change:accessible-name >"$events" ||
        fail "the $1 action failed"
    switch_reads "$3" "$checked" || fail "after the $1 action the switch does not read '$3'," \
        "checked $checked: $(cat "$DESKTOP_DIR/controls.txt")"
    grep -qP "^event\tobject:state-changed:checked\t$switch_role\t[^\t]*\t$4\t" "$events" ||
        fail "no state event (checked $4): $(cat "$events")"
    grep -qP "^event\tobject:property-change:accessible-name\t$switch_role\t$3\t" \
        "$events" || fail "no name event for '$3': $(cat "$events")"
}

# alert_reads TEXT: the program has an alert or dialog whose label reads TEXT.
alert_reads() {
    controls_read || return 1
    awk -F '\t' -v text="$1" '$1 == 1 { inbox = ($2 == "alert" || $2 == "dialog") }
        inbox && $2 == "label" && $3 == text { found = 1 } END { exit !found }' \
        "$DESKTOP_DIR/controls.txt"
}

no_alert() {
    controls_read || return 1
    ! awk -F '\t' '$1 == 1 && ($2 == "alert" || $2 == "dialog")' "$DESKTOP_DIR/controls.txt" |
        grep -q .
}

# Arming fails through the switch's action: the call returns at once, the error box is read
# like any message box, and it is dismissed through its button as a screen reader user would.
case_error_box() {
    desktop_prepare
    # The application title, the box's caption, comes from the executable's file name.
    cp "$TUMBLIN" "$DESKTOP_DIR/TumBlin.Test"
    TUMBLIN="$DESKTOP_DIR/TumBlin.Test"
    start_read
    activate "$APP_WINDOW"
    xdotool type "x"
    local took
    took=$(screen_reader action "$switch_role" "Включить" Toggle) ||
        fail "the toggle action failed"
    took=$(cut -f 2 <<<"$took")
    awk -v took="$took" 'BEGIN { exit !(took < 2) }' ||
        fail "the toggle action kept the screen reader waiting ${took} s"
    local message="'x' is not a valid integer value."
    wait_until 10 alert_reads "$message" ||
        fail "no alert reading \"$message\": $(cat "$DESKTOP_DIR/controls.txt")"
    awk -F '\t' '$1 == 1 && ($2 == "alert" || $2 == "dialog") { print $3 }' \
        "$DESKTOP_DIR/controls.txt" | grep -qx Tumblin ||
        fail "the alert is not captioned with the application title 'Tumblin'"
    control "push button" OK >/dev/null || fail "the alert has no OK button"
    screen_reader action "push button" OK Press >/dev/null || fail "the OK button did not press"
    wait_until 10 no_alert || fail "the error box did not close"
    # The switch stays on; its caption still offers to switch on.
    switch_reads "Включить" yes || fail "after the failed arming the switch does not read " \
        "'Включить', checked: $(cat "$DESKTOP_DIR/controls.txt")"
}

# The clock on a simulated wall clock a few seconds before a new minute (and, in clock_hour, a
# new hour): over seconds of ticks the reader hears the clock's name change once, at the new
# minute, and never for a second. Only the wall clock is simulated; the ticks come in real time.
watch_clock_over() {
    local before=$1 after=$2 turn_ms
    turn_ms=$(date -d "2027-03-01 $after:00 UTC" +%s%3N)
    desktop_start --session-bus
    accessibility_start
    sim_clock_start "@$((turn_ms / 1000 - 20))"
    app_start "${SIM_ENV[@]}"
    screen_reader application 20 >/dev/null ||
        fail "the program did not appear on the accessibility bus"
    (($(sim_now_ms) < turn_ms - 8000)) || fail "the program took too long to start"
    sim_sleep_until_ms $((turn_ms - 8000))
    controls_now
    control label "$before" >/dev/null ||
        fail "the clock does not read $before: $(cat "$DESKTOP_DIR/controls.txt")"

    local events="$DESKTOP_DIR/events.txt" watcher
    screen_reader watch 12 object:property-change:accessible-name object:text-changed \
        >"$events" &
    watcher=$!
    desktop_pids+=("$watcher")
    wait_until 6 grep -q '^listening' "$events" || fail "the client did not begin to listen"
    (($(sim_now_ms) < turn_ms - 1000)) || fail "the client began to listen too late"
    wait "$watcher" || fail "the client could not listen"
    (($(sim_now_ms) > turn_ms + 3000)) || fail "the watch ended before the ticks after the turn"
    local count
    count=$(grep -cP '^event\t[^\t]*\tlabel\t' "$events" || true)
    ((count == 1)) || fail "the clock announced $count changes, not 1: $(cat "$events")"
    grep -qP "^event\tobject:property-change:accessible-name\tlabel\t$after\t" "$events" ||
        fail "the clock did not announce its new name $after: $(cat "$events")"
    controls_now
    control label "$after" >/dev/null ||
        fail "the clock does not read $after: $(cat "$DESKTOP_DIR/controls.txt")"
}

case_clock_minute() {
    watch_clock_over 14:29 14:30
}

case_clock_hour() {
    watch_clock_over 13:59 14:00
}

# Control characters pasted into a field reach the error box's text as their pictures, each
# where it was: a NUL between "1" and "2" reads "'1␀2'", neither "'12'" nor "'102'".
case_error_box_controls() {
    start_read
    activate "$APP_WINDOW"
    printf "1\0002\t" | xclip -selection clipboard -i -loops 3 >/dev/null 2>&1 &
    desktop_pids+=($!)
    wait_until 5 sh -c 'xclip -selection clipboard -o >/dev/null 2>&1' || fail "xclip holds nothing"
    xdotool key ctrl+a ctrl+v
    screen_reader action "$switch_role" "Включить" Toggle >/dev/null || fail "the toggle action failed"
    local message="'1␀2␉' is not a valid integer value."
    wait_until 10 alert_reads "$message" ||
        fail "no alert reading \"$message\": $(cat "$DESKTOP_DIR/controls.txt")"
}

"case_${1:?which case}"
echo "PASS: $1"
