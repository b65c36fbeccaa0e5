#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A week of the real program, armed for one minute of the day, on a sped-up simulated clock,
# with a fake login manager on a private bus:
#   soak_test.sh window|tray [--full]
# window: the main window stays open; tray: a tray host runs and the window is minimised (which
# hides it to the tray) for the whole week.
#
# Every simulated day must bring exactly one PowerOff(true), within one tick of the alarm
# minute's start, and the program's memory must not grow from day 2 to day 7.
#
# The whole clock runs fast, the monotonic one included, so that the program's 450 ms tick is
# 450 simulated ms and the fake login manager, sharing the clock, stamps each request in the
# program's own time. Every real millisecond that the tick, the bus and the fake take then
# counts `rate` times, which is why the rate is 10: at 100 the few real milliseconds of a busy
# machine would make a request look a whole tick late.
#
# A week is then 17 real hours; so that it takes a minute or two, each day runs through the
# moments that matter to the alarm and the clock is set forward over the rest (as a suspended
# computer sees it, which the program must survive too): half a minute before the alarm minute
# to ten seconds into it, where it must fire once; the last seconds of the minute and the first
# after it, where it must not fire again; midnight, where it becomes pending for the next day.
# The clock is only ever set forward. --full (nightly) instead lets the whole week run, at 100
# times (100 real minutes), setting nothing.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

variant=${1:?window or tray}
full=0
[[ "${2:-}" == --full ]] && full=1

rate=10
((full)) && rate=100
days=7
alarm_hour=14
alarm_minute=30
# One tick, and 20 real ms for the tick's own work and the request's way through the bus to the
# fake, which run `rate` times faster in simulated time.
late_limit_ms=$((tick_ms + 20 * rate))
# The resident set of the optimised build stays within a page or two once it has settled; a
# leak of a few dozen bytes a tick grows it by more than this over the five days in between.
memory_tolerance_kb=64

# Sets the clock forward to the moment, or with --full waits for it.
advance_to_ms() {
    if ((full)); then
        sim_sleep_until_ms "$1"
        return
    fi
    local now
    now=$(sim_now_ms)
    ((now <= $1)) || fail "the test is late: the clock is at $now, past $1"
    sim_set_ms "$1"
}

requests() {
    grep -c . "$LOGIN_LOG" || true
}

# The program's resident set and its anonymous part (heap and stacks, where a leak shows), in
# kB. The anonymous part is the program's own whatever else runs; the proportional and private
# sets move as other processes map or unmap the same libraries, so they are not compared.
memory_kb() {
    awk '/^VmRSS:/ {rss = $2} /^RssAnon:/ {anon = $2} END {print rss, anon}' "/proc/$APP_PID/status"
}

# shown, minimised (iconic) or hidden (withdrawn: no window and no taskbar entry).
window_state() {
    if xwininfo -id "$APP_WINDOW" | grep -q 'Map State: IsViewable'; then
        echo shown
    elif xprop -id "$APP_WINDOW" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; then
        echo minimised
    else
        echo hidden
    fi
}

window_out_of_sight() {
    [[ "$(window_state)" != shown ]]
}

# AddressSanitizer keeps freed memory in quarantine and its shadow grows with it, so its
# resident set says nothing about leaks; LeakSanitizer checks those builds at exit instead.
sanitized=0
[[ "$(ldd "$TUMBLIN")" == *libasan* ]] && sanitized=1

desktop_options=()
[[ $variant == tray ]] && desktop_options+=(--tray)
desktop_start "${desktop_options[@]}"
alarm_ms=$(alarm_moment_ms 1 "$alarm_hour:$alarm_minute")
sim_clock_start --rate "$rate" --fake-monotonic "@$(((alarm_ms - 180 * 1000) / 1000))"
private_bus_start || fail "private bus did not start"
login_manager_start --reply ok --clock process "${SIM_ENV[@]}"
app_start "${SIM_ENV[@]}"

# Typed only once the window is painted and takes input, and checked to have armed: on a loaded
# machine the sanitized program may still be starting when the test is ready.
arm_program "$alarm_hour" "$alarm_minute"
if [[ $variant == tray ]]; then
    xdotool windowminimize "$APP_WINDOW"
    wait_until 5 window_out_of_sight || fail "the window did not go out of sight when minimised"
fi

worst_late=0 memory_day2="" memory_day7="" state=""
for ((day = 1; day <= days; day++)); do
    alarm_ms=$(alarm_moment_ms "$day" "$alarm_hour:$alarm_minute")
    advance_to_ms $((alarm_ms - 30 * 1000))
    sim_sleep_until_ms $((alarm_ms + 10 * 1000))
    count=$(requests)
    ((count == day)) || fail "day $day: $count requests in all, not $day: $(cat "$LOGIN_LOG")"
    last=$(tail -n 1 "$LOGIN_LOG")
    [[ "$last" =~ ^PowerOff\ true\ ([0-9]+)$ ]] || fail "day $day: not PowerOff(true): $last"
    late=$((BASH_REMATCH[1] - alarm_ms))
    ((late >= 0 && late <= late_limit_ms)) ||
        fail "day $day: the request came $late simulated ms after the minute began"
    ((late > worst_late)) && worst_late=$late

    # The rest of the minute and the first ticks after it fire nothing more.
    advance_to_ms $((alarm_ms + alarm_window_ms - 10 * 1000))
    sim_sleep_until_ms $((alarm_ms + alarm_window_ms + 5 * 1000))
    count=$(requests)
    ((count == day)) || fail "day $day: a second request in the minute: $(cat "$LOGIN_LOG")"

    kill -0 "$APP_PID" 2>/dev/null || fail "day $day: the program has ended"
    if [[ $variant == tray ]]; then
        state=$(window_state)
        [[ $state != shown ]] || fail "day $day: the window is shown"
    fi
    memory=$(memory_kb)
    echo "day $day: request $late simulated ms after $alarm_hour:$alarm_minute," \
        "memory RSS/anonymous $memory kB${state:+, window $state}"
    ((day == 2)) && memory_day2=$memory
    ((day == days)) && memory_day7=$memory

    midnight_ms=$(day_ms $((day + 1)) 00:00)
    advance_to_ms $((midnight_ms - 20 * 1000))
    sim_sleep_until_ms $((midnight_ms + 20 * 1000))
done

read -r rss2 anon2 <<<"$memory_day2"
read -r rss7 anon7 <<<"$memory_day7"
echo "soak $variant at x$rate: $days simulated days, $(requests) requests, the latest" \
    "$worst_late simulated ms after the minute began (limit $late_limit_ms);" \
    "memory day 2 RSS $rss2 kB (anonymous $anon2 kB), day 7 RSS $rss7 kB (anonymous $anon7 kB)"
if ((sanitized)); then
    echo "NOTE: AddressSanitizer build: memory not compared (its quarantine holds freed memory)"
else
    ((rss7 - rss2 <= memory_tolerance_kb)) ||
        fail "the resident set grew by $((rss7 - rss2)) kB from day 2 to day 7"
    ((anon7 - anon2 <= memory_tolerance_kb)) ||
        fail "the anonymous memory grew by $((anon7 - anon2)) kB from day 2 to day 7"
fi
if [[ $variant == tray ]]; then
    [[ $state == hidden ]] || fail "the window was $state, not hidden to the tray"
fi
echo "PASS: soak $variant"
