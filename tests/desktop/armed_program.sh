#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a simulated clock, armed for one minute of the day, as a user arms it,
# and the facts about the program that the desktop tests share. Source it after session.sh
# and sim_clock.sh:
#
#   arm_program HOUR MINUTE           # types the time into the fresh window and flips the switch
#   request_count                     # PowerOff calls the fake login manager has logged so far
#   last_request_ms                   # the stamp of the last one (simulated time with --clock
#                                     # process), failing when it is not PowerOff(true)
#   day_ms DAY HH:MM[:SS]             # that moment of simulated day DAY of ALARM_DATE (1 = first)
#   alarm_moment_ms DAY HH:MM         # when an alarm armed for HH:MM fires on day DAY: that
#                                     # minute at the engine's alarm second

# The switch's middle, in client coordinates, and its group box's caption row: the box's top
# 20 pixels.
read -r switch_x switch_y < <(engine_middle powerSwitch)
caption_crop=("${engine_place_switchGroup[@]:0:3}" 20)

: "${ALARM_DATE:=2027-03-01}"

# The clock's tick: each one starts this long after the previous one ended.
# shellcheck disable=SC2154 # the engine's facts, read by session.sh
tick_ms=$engine_tick_ms
# How late after the start of the alarm minute the request may reach the fake: one tick, and
# what the tick and the bus take on a loaded machine.
# shellcheck disable=SC2034 # for the scripts that source this
late_limit_ms=$((tick_ms + 300))
# From the alarm's moment to the end of its minute: while the alarm may still fire.
# shellcheck disable=SC2034,SC2154 # for the scripts that source this; the engine's fact
alarm_window_ms=$(((60 - engine_alarm_second) * 1000))

arm_program() {
    # "Включить" is drawn: the window is painted and takes input (slow under valgrind).
    wait_until 60 caption_wider_than 20 || fail "the window shows no caption"
    activate "$APP_WINDOW"
    xdotool type --delay 30 "$1"
    xdotool key Tab
    xdotool type --delay 30 "$2"
    local before
    before=$(caption_red_columns)
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    # "Выключить" is one letter longer than "Включить".
    wait_until 5 caption_wider_than "$before" || fail "the switch did not arm the alarm"
}

caption_red_columns() {
    crop "$APP_WINDOW" "${caption_crop[@]}" "$DESKTOP_DIR/caption.png"
    red_columns "$DESKTOP_DIR/caption.png" || true
}

caption_wider_than() {
    (($(caption_red_columns) > $1))
}

request_count() {
    grep -c . "$LOGIN_LOG" 2>/dev/null || true
}

last_request_ms() {
    local last
    last=$(tail -n 1 "$LOGIN_LOG")
    [[ "$last" =~ ^PowerOff\ true\ ([0-9]+)$ ]] || fail "not PowerOff(true): $last"
    echo "${BASH_REMATCH[1]}"
}

day_ms() {
    date -d "$ALARM_DATE $2 UTC + $(($1 - 1)) days" +%s%3N
}

alarm_moment_ms() {
    echo $(($(day_ms "$1" "$2") + engine_alarm_second * 1000))
}
