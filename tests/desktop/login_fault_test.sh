#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, armed for 14:30, meets a missing or misbehaving login manager when the alarm
# fires:
#   login_fault_test.sh CASE
# CASE: no_bus (the system bus address leads nowhere) | hung_bus (a bus that takes the
#       connection and never speaks) | no_login_manager (a bus without one) |
#       error_reply (it answers with an error) | no_reply (it never answers)
# In each the window must stay responsive (the clock face keeps running on its tick, input
# works), nothing may be shown, the alarm must stay armed, and the next day's request must be
# made again, to a login manager that is there by then. A refused request leaves one line on the
# program's standard error naming the error, once the refusal is known: at once for a missing
# bus, a missing login manager or an error answer, at the 30 s connection deadline for a bus that
# never speaks; a login manager that never answers is waited for (minutes: a password prompt may
# be open), so no line may come in the test's time.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

fault=${1:?which case}
alarm_ms=$(alarm_moment_ms 1 14:30)
next_alarm_ms=$(alarm_moment_ms 2 14:30)

# The clock face without its frames.
face_crop=($((engine_place_clockPanel[0] + engine_face_inset))
    $((engine_place_clockPanel[1] + engine_face_inset))
    $((engine_place_clockPanel[2] - 2 * engine_face_inset))
    $((engine_place_clockPanel[3] - 2 * engine_face_inset)))
# hoursField in the client area.
hours_crop=("${engine_place_hoursField[@]}")

desktop_start
sim_clock_start "@$((alarm_ms / 1000 - 60))"
case "$fault" in
no_bus)
    # A socket that does not exist yet; the bus comes there for the next day.
    bus_socket="$DESKTOP_DIR/system_bus_socket"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket"
    ;;
hung_bus)
    bus_socket="$DESKTOP_DIR/system_bus_socket"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_socket"
    # Accepts every connection and holds it without a word.
    perl -MIO::Socket::UNIX -e '
        my $listener = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 16) or die "$!\n";
        $| = 1; print "ready\n";
        my @held; while (1) { my $c = $listener->accept or next; push @held, $c; }' \
        "$bus_socket" >"$DESKTOP_DIR/hung_bus.out" 2>&1 &
    hung_bus_pid=$!
    desktop_pids+=("$hung_bus_pid")
    wait_until 10 grep -q ready "$DESKTOP_DIR/hung_bus.out" || fail "the hung bus did not start"
    ;;
no_login_manager)
    private_bus_start || fail "private bus did not start"
    ;;
error_reply | no_reply)
    private_bus_start || fail "private bus did not start"
    login_manager_start --reply "$([[ $fault == error_reply ]] && echo error || echo never)" \
        --clock process "${SIM_ENV[@]}"
    ;;
*) fail "unknown case $fault" ;;
esac
app_start "${SIM_ENV[@]}"
arm_program 14 30
armed_caption=$(caption_red_columns)

# The program's reports of failed requests, one a line.
failure_lines() {
    grep '^tumblin: power-off request to org.freedesktop.login1 failed: ' "$DESKTOP_DIR/app.log" || true
}
failure_count() {
    failure_lines | grep -c . || true
}
case "$fault" in
no_bus) expected_error="org.freedesktop.DBus.Error.FileNotFound: cannot connect to $bus_socket: " ;;
hung_bus) expected_error="org.freedesktop.DBus.Error.Timeout: the bus said nothing before the deadline" ;;
no_login_manager) expected_error="org.freedesktop.DBus.Error.ServiceUnknown: " ;;
error_reply) expected_error="org.freedesktop.DBus.Error.AccessDenied: fake login manager refuses" ;;
no_reply) expected_error="" ;;
esac
# reported_once: the one line of the first day's refusal is there, and it names the error.
reported_once() {
    (($(failure_count) == 1)) &&
        [[ "$(failure_lines)" == "tumblin: power-off request to org.freedesktop.login1 failed: $expected_error"* ]]
}

# The program's windows that can be seen, one id a line.
visible_windows() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name '' 2>/dev/null | sort
}
windows_before=$(visible_windows)

# watch_face UNTIL_MS: takes pictures of the clock face until the simulated clock shows UNTIL_MS
# and prints the simulated time of each change of the picture. The face changes at the first
# tick after each second begins.
watch_face() {
    local previous="" now picture
    while now=$(sim_now_ms) && ((now < $1)); do
        picture=$(import -window "$APP_WINDOW" -crop "${face_crop[2]}x${face_crop[3]}+${face_crop[0]}+${face_crop[1]}" \
            +repage rgb:- | md5sum)
        if [[ -n "$previous" && "$picture" != "$previous" ]]; then
            sim_now_ms
        fi
        previous=$picture
    done
}

sim_set_ms $((alarm_ms - 3000))
# The real time at which the alarm fires, give or take the tick.
fired_at=$((SECONDS + 3))
fired_epoch=$(($(date +%s) + 3))
changes=$(watch_face $((alarm_ms + 4000)))
# The request, if it reached a login manager, came at the first tick of the minute.
if [[ $fault == error_reply || $fault == no_reply ]]; then
    (($(request_count) == 1)) || fail "$(request_count) requests at 14:30, not 1: $(cat "$LOGIN_LOG")"
    late=$(($(last_request_ms) - alarm_ms))
    ((late >= 0 && late <= late_limit_ms)) || fail "the request came $late ms after 14:30"
fi

# The face kept changing once a second, each time within a tick of the second's start, also
# across the request: the tick never waited for the login manager.
count=$(wc -w <<<"$changes")
((count >= 6)) || fail "the clock face changed $count times in 7 s: $changes"
previous_ms=""
for change_ms in $changes; do
    # The picture is taken every few dozen ms and the clock read after it.
    into_second=$((change_ms % 1000))
    ((into_second <= late_limit_ms)) || fail "the face changed $into_second ms into a second: $changes"
    if [[ -n "$previous_ms" ]]; then
        ((change_ms - previous_ms <= 1000 + late_limit_ms)) ||
            fail "the face stood still for $((change_ms - previous_ms)) ms: $changes"
    fi
    previous_ms=$change_ms
done

kill -0 "$APP_PID" 2>/dev/null || fail "the program has ended"
[[ "$(visible_windows)" == "$windows_before" ]] ||
    fail "a window appeared: $(visible_windows | grep -vxF "$windows_before" | xargs -r -n1 xdotool getwindowname)"
[[ "$(caption_red_columns)" == "$armed_caption" ]] || fail "the caption no longer reads 'Выключить'"

# Input works: Tab takes the focus from the switch to the hours field and a digit replaces its
# text. The alarm keeps the time it was armed with.
crop "$APP_WINDOW" "${hours_crop[@]}" "$DESKTOP_DIR/hours_before.png"
activate "$APP_WINDOW"
xdotool key Tab
xdotool type 9
hours_changed() {
    crop "$APP_WINDOW" "${hours_crop[@]}" "$DESKTOP_DIR/hours_after.png"
    ! compare -metric AE "$DESKTOP_DIR/hours_before.png" "$DESKTOP_DIR/hours_after.png" null: 2>/dev/null
}
wait_until 5 hours_changed || fail "typing into the hours field changed nothing"

# The refusal is on standard error, once; a bus that never speaks is given up at the connection
# deadline, and not before.
case "$fault" in
no_bus | no_login_manager | error_reply)
    wait_until 5 reported_once || fail "no single report of the refusal: $(failure_lines)"
    ;;
hung_bus)
    ((SECONDS - fired_at < 25)) || fail "too slow to see that the report waits for the deadline"
    (($(failure_count) == 0)) || fail "reported before the deadline: $(failure_lines)"
    wait_until $((fired_at + 40 - SECONDS)) reported_once ||
        fail "no single report of the silent bus: $(failure_lines)"
    (($(date +%s) - fired_epoch >= 29)) || fail "the silent bus was given up before the deadline"
    ;;
esac

# The next day a login manager is there, and the request reaches it.
case "$fault" in
no_bus | hung_bus)
    if [[ $fault == hung_bus ]]; then
        kill "$hung_bus_pid"
        wait "$hung_bus_pid" 2>/dev/null || true
        rm -f "$bus_socket"
    fi
    private_bus_start --socket "$bus_socket" || fail "private bus did not start"
    login_manager_start --clock process "${SIM_ENV[@]}"
    expected=1
    ;;
no_login_manager)
    login_manager_start --clock process "${SIM_ENV[@]}"
    expected=1
    ;;
*) expected=2 ;;
esac
sim_set_ms $((next_alarm_ms - 3000))
sim_sleep_until_ms $((next_alarm_ms + 2000))
(($(request_count) == expected)) ||
    fail "$(request_count) requests logged, not $expected: $(cat "$LOGIN_LOG")"
late=$(($(last_request_ms) - next_alarm_ms))
((late >= 0 && late <= late_limit_ms)) || fail "the next day's request came $late ms after 14:30"
# The next day's request was accepted, except by the login manager that refuses: it leaves its
# own line. The one that never answers has not been given up on.
expected_lines=1
[[ $fault == error_reply ]] && expected_lines=2
[[ $fault == no_reply ]] && expected_lines=0
(($(failure_count) == expected_lines)) ||
    fail "$(failure_count) reports of refusals, not $expected_lines: $(failure_lines)"
echo "the face changed at$(for change_ms in $changes; do
    printf ' %s.%03d' "$(date -u -d "@$((change_ms / 1000))" +%T)" $((change_ms % 1000))
done); the next day's request came $late ms after 14:30"
echo "PASS: $fault"
