#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests of the main window, run as a user would on a virtual display:
#   main_window_test.sh CASE
# CASE: layout | arm | bad_hours | close | alarm_fires | alarm_cancelled
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

# Types the hour and the minute into the fields, starting from the focus the window opens with.
enter_time() {
    activate "$APP_WINDOW"
    xdotool type --delay 30 "$1"
    xdotool key Tab
    xdotool type --delay 30 "$2"
}

case_layout() {
    desktop_start
    app_start
    [[ "$(xdotool getwindowname "$APP_WINDOW")" == "Тумблин" ]] || fail "window caption"
    [[ "$(client_size "$APP_WINDOW")" == "$engine_client_text" ]] ||
        fail "client area is $(client_size "$APP_WINDOW"), not $engine_client_text"
    # The frame's outer top-left corner stands where the layout places the window.
    [[ "$(frame_corner "$APP_WINDOW")" == "$engine_corner_text" ]] ||
        fail "the frame stands at $(frame_corner "$APP_WINDOW"), not $engine_corner_text"
    # A size asked for by the user is refused.
    xdotool windowsize "$APP_WINDOW" 600 400
    sleep 0.3
    [[ "$(client_size "$APP_WINDOW")" == "$engine_client_text" ]] || fail "the window was resized"
}

case_arm() {
    desktop_start
    app_start
    local before
    before=$(caption_red_columns)
    ((before > 20)) || fail "no red caption 'Включить' ($before red columns)"
    enter_time 23 59
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    # "Выключить" is one letter longer than "Включить".
    wait_until 5 caption_wider_than "$before" ||
        fail "caption did not change to 'Выключить' ($before -> $(caption_red_columns))"
    # Flipping it off again brings the first caption back.
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    sleep 0.3
    [[ "$(caption_red_columns)" == "$before" ]] || fail "caption did not return to 'Включить'"
}

# error_box: prints the program's other window when its title is the application title.
error_box() {
    local window
    window=$(other_window) && [[ "$(xdotool getwindowname "$window")" == Tumblin ]] &&
        echo "$window"
}

case_bad_hours() {
    desktop_start
    # The application title comes from the executable's file name: TumBlin.Test gives Tumblin.
    ln "$TUMBLIN" "$DESKTOP_DIR/TumBlin.Test" 2>/dev/null || cp "$TUMBLIN" "$DESKTOP_DIR/TumBlin.Test"
    TUMBLIN="$DESKTOP_DIR/TumBlin.Test"
    app_start
    local before
    before=$(caption_red_columns)
    activate "$APP_WINDOW"
    xdotool type "x"
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 5 error_box || fail "no error box captioned with the application title"
    local box
    box=$(error_box)
    activate "$box"
    xdotool key Return
    wait_until 5 no_other_window || fail "the error box did not close"
    # The switch stays on, the caption still offers to switch on.
    [[ "$(caption_red_columns)" == "$before" ]] || fail "caption changed although arming failed"
}

case_close() {
    desktop_start
    app_start
    enter_time 23 59
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    activate "$APP_WINDOW"
    xdotool key alt+F4
    wait_until 5 process_ended "$APP_PID" || fail "the program did not end on Alt+F4"
    local status=0
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "exit status $status"
}

# Starts the program on a simulated clock some seconds before 14:30 and arms that minute. Only
# the wall clock is simulated: the program's timers, and so its ticks, run in real time.
alarm_ms=$(alarm_moment_ms 1 14:30)
start_before_minute() {
    desktop_start
    sim_clock_start "@$((alarm_ms / 1000 - 10))"
    private_bus_start || fail "private bus did not start"
    login_manager_start --clock process "${SIM_ENV[@]}"
    app_start "${SIM_ENV[@]}"
    arm_program 14 30
    (($(sim_now_ms) < alarm_ms - 500)) || fail "armed too late for the test's minute"
}

case_alarm_fires() {
    start_before_minute
    sim_sleep_until_ms $((alarm_ms + 3000))
    local calls
    calls=$(request_count)
    ((calls == 1)) || fail "$calls power-off requests, not 1: $(cat "$LOGIN_LOG")"
    local late
    late=$(($(last_request_ms) - alarm_ms))
    echo "request arrived ${late} ms after the minute began"
    ((late >= 0 && late <= late_limit_ms)) || fail "request ${late} ms after the minute began"
}

caption_narrower_than() {
    (($(caption_red_columns) < $1))
}

case_alarm_cancelled() {
    start_before_minute
    local armed
    armed=$(caption_red_columns)
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 5 caption_narrower_than "$armed" || fail "the switch did not disarm"
    sim_sleep_until_ms $((alarm_ms + 3000))
    [[ ! -s "$LOGIN_LOG" ]] || fail "power-off requested after cancelling: $(cat "$LOGIN_LOG")"
}

"case_${1:?which case}"
echo "PASS: $1"
