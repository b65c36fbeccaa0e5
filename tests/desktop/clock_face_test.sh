#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The clock face as the screen shows it after the window was out of sight while the minute
# changed, on X11, where a tick draws the cells straight to the X server:
#   clock_face_test.sh CASE
# CASE: covered (another window laid over the clock and taken away again) |
#       partly_covered (the same over the right half of the clock only) |
#       unmapped (the window unmapped and mapped again from outside) |
#       composited_unmapped (the same under a compositing manager, the face read from the screen) |
#       desktop_switch (the window manager's desktop switched away and back)
# Whatever brings the face back, it must show the time as a fresh start of the program on the
# same simulated clock shows it, on a display of its own (a paint of the whole face).
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

# The clock panel in client coordinates.
panel=("${engine_place_clockPanel[@]}")
minute_ms=$(day_ms 1 10:18)

# Starts the program anew on a virtual display of its own, without a window manager, on the
# simulated clock: its first paint is a paint of the whole face at the time of day as it is then.
# Sets reference_display and reference_window_id. A display that another X server started
# beside it took from it is given up, and a fresh one started.
reference_start() {
    local attempt
    for attempt in 1 2 3; do
        reference_display_start && reference_program_start && return 0
        reference_stop
    done
    fail "the program started afresh shows no window on a display of its own"
}

# A display of its own, started as the harness starts its displays.
reference_display_start() {
    virtual_display_start "$DESKTOP_DIR" reference_xvfb || return 1
    reference_pids=("$VIRTUAL_DISPLAY_PID")
    desktop_pids+=("$VIRTUAL_DISPLAY_PID")
    reference_display=$VIRTUAL_DISPLAY
}

reference_program_start() {
    "${SIM_ENV[@]}" DISPLAY="$reference_display" "$TUMBLIN" >>"$DESKTOP_DIR/reference.log" 2>&1 &
    reference_pid=$!
    reference_pids+=("$reference_pid")
    desktop_pids+=("$reference_pid")
    wait_until 10 reference_window || return 1
    reference_window_id=$(reference_window)
    sim_clock_confirm_process "$reference_pid"
}

reference_stop() {
    kill "${reference_pids[@]}" 2>/dev/null || true
    wait "${reference_pids[@]}" 2>/dev/null || true
}

reference_window() {
    local window
    window=$(DISPLAY=$reference_display xdotool search --all --onlyvisible --pid "$reference_pid" \
        --name '^Тумблин$' 2>/dev/null | head -n 1) || true
    [[ -n "$window" ]] && echo "$window"
}

# The face on the screen is the face of the fresh start, pixel for pixel. The two programs tick
# apart, so their seconds agree only most of the time: callers ask again for a few seconds.
# Read from the window, or, with face_from_screen set, from the screen as a compositing manager
# draws it.
face_from_screen=0
face_as_fresh_start() {
    if ((face_from_screen)); then
        local x y
        read -r x y _ < <(absolute_geometry "$APP_WINDOW")
        import -window root -crop "${panel[2]}x${panel[3]}+$((x + panel[0]))+$((y + panel[1]))" \
            +repage "$DESKTOP_DIR/face.png"
    else
        crop "$APP_WINDOW" "${panel[@]}" "$DESKTOP_DIR/face.png"
    fi
    DISPLAY=$reference_display crop "$reference_window_id" "${panel[@]}" "$DESKTOP_DIR/fresh_face.png"
    local differing
    differing=$(compare -metric AE "$DESKTOP_DIR/face.png" "$DESKTOP_DIR/fresh_face.png" null: 2>&1) ||
        true
    [[ "$differing" == 0 ]]
}

map_state() {
    xwininfo -id "$1" | awk '/Map State:/ { print $3 }'
}

# shows WINDOW STATE: the window's map state is STATE (IsViewable, IsUnMapped or IsUnviewable).
shows() {
    [[ "$(map_state "$1")" == "$2" ]]
}

# The program runs on the simulated clock before minute_ms, its window shown and painted.
# start_before_minute [SETUP]: SETUP runs on the desktop before the program starts.
start_before_minute() {
    desktop_start
    "${1:-true}"
    # Time enough for a slow start; the clock is set forward to just before the minute once the
    # window is there.
    sim_clock_start "@$((minute_ms / 1000 - 40))"
    app_start "${SIM_ENV[@]}"
    wait_until 10 face_painted || fail "the clock face shows no digits"
}

# Red digits: the face is painted.
face_painted() {
    crop "$APP_WINDOW" "${panel[@]}" "$DESKTOP_DIR/face_before.png"
    (($(red_columns "$DESKTOP_DIR/face_before.png") > 20))
}

# Runs HIDE, lets the minute change while the face is out of sight, starts the program afresh,
# runs SHOW, and expects the face to be the fresh start's.
across_minute() {
    local hide=$1 show=$2
    (($(sim_now_ms) < minute_ms - 4000)) || fail "started too late for the test's minute"
    sim_set_ms $((minute_ms - 3000))
    "$hide"
    (($(sim_now_ms) < minute_ms - 500)) || fail "hidden too late for the test's minute"
    sim_sleep_until_ms $((minute_ms + 1000))
    reference_start
    "$show"
    wait_until 5 face_as_fresh_start ||
        fail "after the minute changed out of sight, the face is not that of a fresh start" \
            "(face.png, fresh_face.png in $DESKTOP_DIR)"
    # Still inside the minute: the face had no tick of a new minute to mend it.
    (($(sim_now_ms) < minute_ms + 50 * 1000)) || fail "the check came too late in the minute"
}

# The client area's absolute "X Y WIDTH HEIGHT".
absolute_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

cover_window() {
    xdotool search --onlyvisible --classname '^tumblin-cover$' 2>/dev/null | head -n 1 | grep .
}

# lay_window_over_clock [FROM]: another window over the panel from its column FROM (0 by
# default) to its right edge and beyond.
lay_window_over_clock() {
    local from=${1:-0} x y
    read -r x y _ < <(absolute_geometry "$APP_WINDOW")
    # Far enough left of the column for the window manager's frame.
    local left=$((x + panel[0] + from - 5))
    ((from > 0)) || left=$((left - 40))
    xmessage -name tumblin-cover -geometry "400x160+$left+$((y - 40))" cover >/dev/null 2>&1 &
    cover_pid=$!
    desktop_pids+=("$cover_pid")
    wait_until 10 cover_window || fail "the covering window did not appear"
    # It lies over the panel from that column on, and only there.
    local cx cy cw ch
    read -r cx cy cw ch < <(absolute_geometry "$(cover_window)")
    ((cx <= x + panel[0] + from && cy <= y + panel[1] && cx + cw >= x + panel[0] + panel[2] &&
        cy + ch >= y + panel[1] + panel[3])) ||
        fail "the covering window at $cx,$cy ${cw}x$ch leaves part of the clock at $x,$y free"
    ((from == 0 || cx >= x + panel[0] + from - 30)) ||
        fail "the covering window at $cx,$cy covers the clock from its column $((cx - x)) on"
}

take_window_away() {
    kill "$cover_pid"
    wait "$cover_pid" 2>/dev/null || true
    wait_until 5 no_cover_window || fail "the covering window did not go"
}

no_cover_window() {
    ! cover_window
}

case_covered() {
    start_before_minute
    across_minute lay_window_over_clock take_window_away
}

# Over the right half of the panel (the minute's last digit and the seconds): the hour stays in
# sight, and only part of the face is exposed when the window goes.
lay_window_over_part_of_clock() {
    lay_window_over_clock 100
}

case_partly_covered() {
    start_before_minute
    across_minute lay_window_over_part_of_clock take_window_away
}

unmap_from_outside() {
    xdotool windowunmap "$APP_WINDOW"
    wait_until 5 shows "$APP_WINDOW" IsUnMapped || fail "the window was not unmapped"
}

map_from_outside() {
    xdotool windowmap "$APP_WINDOW"
    wait_until 5 shows "$APP_WINDOW" IsViewable || fail "the window was not mapped again"
}

case_unmapped() {
    start_before_minute
    across_minute unmap_from_outside map_from_outside
}

# The same under a compositing manager, which draws the screen from the windows' own pixels:
# mapped again, the window has lost them and is exposed.
case_composited_unmapped() {
    face_from_screen=1
    start_before_minute compositor_start
    across_minute unmap_from_outside map_from_outside
}

compositor_start() {
    xcompmgr >>"$DESKTOP_DIR/xcompmgr.log" 2>&1 &
    local compositor=$!
    desktop_pids+=("$compositor")
    # It ends at once where it cannot take over the screen's compositing.
    holds 1 kill -0 "$compositor" ||
        fail "xcompmgr did not start: $(cat "$DESKTOP_DIR/xcompmgr.log")"
}

# The window manager takes the windows of another desktop off the screen (openbox unmaps them,
# as a minimised window) and maps them again when their desktop comes back.
switch_desktop_away() {
    xdotool set_desktop 1
    wait_until 5 not_shown "$APP_WINDOW" || fail "the window did not leave the screen"
}

not_shown() {
    ! shows "$1" IsViewable
}

switch_desktop_back() {
    xdotool set_desktop 0
    wait_until 5 shows "$APP_WINDOW" IsViewable || fail "the window did not come back"
}

case_desktop_switch() {
    start_before_minute
    xdotool set_num_desktops 2
    wait_until 5 test "$(xdotool get_num_desktops)" -ge 2 ||
        fail "the window manager has no second desktop"
    across_minute switch_desktop_away switch_desktop_back
}

"case_${1:?which case}"
echo "PASS: $1"
