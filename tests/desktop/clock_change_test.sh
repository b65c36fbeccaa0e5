#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The system clock set while the real program runs armed for 14:30, as an administrator or a
# time service would set it: only the wall clock moves, the program's timers keep real time.
#   clock_change_test.sh CASE
# CASE: back_before_alarm | back_inside_minute | forward_past_minute | forward_into_minute
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

alarm_ms=$(alarm_moment_ms 1 14:30)

start_armed() {
    desktop_start
    sim_clock_start "@$((alarm_ms / 1000 - 60))"
    private_bus_start || fail "private bus did not start"
    login_manager_start --clock process "${SIM_ENV[@]}"
    app_start "${SIM_ENV[@]}"
    arm_program 14 30
}

# expect_requests COUNT AT_MS: waits until the clock shows AT_MS, then there must be COUNT.
expect_requests() {
    sim_sleep_until_ms "$2"
    local count
    count=$(request_count)
    ((count == $1)) || fail "$count power-off requests by $(date -u -d "@$(($2 / 1000))" +%T)," \
        "not $1: $(cat "$LOGIN_LOG")"
}

# expect_late_at_most_a_tick SINCE_MS: the last request came within a tick of SINCE_MS.
expect_late_at_most_a_tick() {
    local late=$(($(last_request_ms) - $1))
    echo "request $late ms after $(date -u -d "@$(($1 / 1000))" +%T)"
    ((late >= 0 && late <= late_limit_ms)) || fail "the request came $late ms after $1"
}

# Set back after the alarm fired to a time before the alarm: it fires again.
case_back_before_alarm() {
    start_armed
    sim_set_ms $((alarm_ms - 3000))
    expect_requests 1 $((alarm_ms + 2000))
    expect_late_at_most_a_tick "$alarm_ms"
    sim_set_ms $((alarm_ms - 3000))
    expect_requests 1 $((alarm_ms - 500))
    expect_requests 2 $((alarm_ms + 2000))
    expect_late_at_most_a_tick "$alarm_ms"
}

# Set back after the alarm fired to a moment inside the minute: no second firing.
case_back_inside_minute() {
    start_armed
    sim_set_ms $((alarm_ms - 3000))
    expect_requests 1 $((alarm_ms + 3000))
    sim_set_ms $((alarm_ms + 1000))
    expect_requests 1 $((alarm_ms + 5000))
}

# Set forward from before the minute to after it: nothing that day; the next day as usual.
case_forward_past_minute() {
    start_armed
    sim_set_ms $((alarm_ms + alarm_window_ms + 1000))
    expect_requests 0 $((alarm_ms + alarm_window_ms + 4000))
    local next_day_ms
    next_day_ms=$(alarm_moment_ms 2 14:30)
    sim_set_ms $((next_day_ms - 3000))
    expect_requests 1 $((next_day_ms + 2000))
    expect_late_at_most_a_tick "$next_day_ms"
}

# Set forward into the minute: fires at the next tick.
case_forward_into_minute() {
    start_armed
    local into_ms=$((alarm_ms + alarm_window_ms / 3))
    sim_set_ms "$into_ms"
    expect_requests 1 $((into_ms + 3000))
    expect_late_at_most_a_tick "$into_ms"
}

"case_${1:?which case}"
echo "PASS: $1"
