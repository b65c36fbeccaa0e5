#!/usr/bin/env bash
# End-to-end tests of the main window, run as a user would on a virtual display:
#   main_window_test.sh CASE
# CASE: layout | arm | bad_hours | close | alarm_fires | alarm_cancelled
source "$(dirname "$0")/session.sh"

# The switch sits at (7, 21) in its group box at (232, 0): its middle, in client coordinates.
switch_x=284
switch_y=67
# The switch's group box caption row.
caption_crop=(232 0 105 20)

caption_red_columns() {
    crop "$APP_WINDOW" "${caption_crop[@]}" "$DESKTOP_DIR/caption.png"
    red_columns "$DESKTOP_DIR/caption.png"
}

caption_wider_than() {
    (($(caption_red_columns) > $1))
}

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
    [[ "$(client_size "$APP_WINDOW")" == 337x121 ]] ||
        fail "client area is $(client_size "$APP_WINDOW"), not 337x121"
    # The frame's outer top-left corner stands at (192, 107).
    local x y left top
    read -r x y < <(xwininfo -id "$APP_WINDOW" |
        awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
    read -r left _ top _ < <(xprop -id "$APP_WINDOW" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    [[ "$((x - left)),$((y - top))" == "192,107" ]] ||
        fail "the frame stands at $((x - left)),$((y - top)), not 192,107"
    # A size asked for by the user is refused.
    xdotool windowsize "$APP_WINDOW" 600 400
    sleep 0.3
    [[ "$(client_size "$APP_WINDOW")" == 337x121 ]] || fail "the window was resized"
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

# Starts the program with its clock a few seconds before a minute (libfaketime, a fixed offset
# from the real clock so that the fake login manager's real timestamps can be compared), and
# arms that minute. Sets minute_real_ms: the real time at which the armed minute begins.
start_before_minute() {
    desktop_start --login-manager ok
    local now lead=8 fake_minute offset
    now=$(date +%s)
    # The next minute boundary that lies at least `lead` seconds ahead, in fake time shifted to
    # 14:30:00 UTC of a fixed day so that the typed time is known.
    fake_minute=$(date -u -d '2026-12-18 14:30:00' +%s)
    offset=$((fake_minute - lead - now))
    minute_real_ms=$(((fake_minute - offset) * 1000))
    app_start env LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
        FAKETIME="+$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    enter_time 14 30
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    (($(date +%s%3N) < minute_real_ms - 500)) || fail "armed too late for the test's minute"
}

wait_past_minute() {
    local until_ms=$((minute_real_ms + $1))
    while (($(date +%s%3N) < until_ms)); do sleep 0.1; done
}

case_alarm_fires() {
    start_before_minute
    wait_past_minute 3000
    local calls
    calls=$(grep -c . "$LOGIN_LOG" || true)
    ((calls == 1)) || fail "$calls power-off requests, not 1: $(cat "$LOGIN_LOG")"
    grep -q '^PowerOff true ' "$LOGIN_LOG" || fail "not PowerOff(true): $(cat "$LOGIN_LOG")"
    local at late
    at=$(awk '{print $3}' "$LOGIN_LOG")
    late=$((at - minute_real_ms))
    echo "request arrived ${late} ms after the minute began"
    # One tick spacing (450 ms) plus the time the tick and the bus take.
    ((late >= 0 && late <= 450 + 300)) || fail "request ${late} ms after the minute began"
}

case_alarm_cancelled() {
    start_before_minute
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_past_minute 3000
    [[ ! -s "$LOGIN_LOG" ]] || fail "power-off requested after cancelling: $(cat "$LOGIN_LOG")"
}

"case_${1:?which case}"
echo "PASS: $1"
