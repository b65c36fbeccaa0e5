#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, armed for 14:30 on a simulated clock, asks a login manager that nobody here
# wrote: python3-dbusmock's logind template, on a private system bus.
#   dbusmock_logind_test.sh CASE
# CASE: accepted (the template's own PowerOff, which returns) | refused (its PowerOff replaced by
#       one that raises AccessDenied, as logind does when polkit says no)
# The PowerOff(true) must reach the mock once, at the first tick of the minute, as its call log
# shows; a refusal leaves its one line on the program's standard error, an accepted request none.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

outcome=${1:?which case}
[[ $outcome == accepted || $outcome == refused ]] || fail "unknown case $outcome"
alarm_ms=$(alarm_moment_ms 1 14:30)
# Debian's interpreter, which has the dbusmock module, whatever python3 comes first in PATH.
mock_python=/usr/bin/python3
"$mock_python" -c 'import dbusmock' 2>/dev/null || fail "python3-dbusmock is not installed"

desktop_start
private_bus_start || fail "private bus did not start"
[[ -n "$PRIVATE_BUS_ADDRESS" && "$DBUS_SYSTEM_BUS_ADDRESS" == "$PRIVATE_BUS_ADDRESS" ]] ||
    fail "the system bus is not the private one"

sim_clock_start "@$((alarm_ms / 1000 - 60))"
# The simulated clock took effect: a process on it is a minute before the alarm of 2027-03-01.
now_ms=$(sim_now_ms)
((now_ms >= alarm_ms - 62000 && now_ms <= alarm_ms - 55000)) ||
    fail "the simulated clock reads $(date -u -d "@$((now_ms / 1000))"), not a minute before 14:30"

mock_log="$DESKTOP_DIR/dbusmock_calls.txt"
"$mock_python" -m dbusmock --system --template logind --logfile "$mock_log" \
    >"$DESKTOP_DIR/dbusmock.log" 2>&1 &
mock_pid=$!
desktop_pids+=("$mock_pid")

system_bus_call() {
    dbus-send --system --print-reply=literal --reply-timeout=5000 "$@"
}
# org.freedesktop.login1 on the private bus belongs to the mock's process...
mock_owns_the_name() {
    [[ "$(system_bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.login1 |
        awk '{print $2}')" == "$mock_pid" ]]
}
wait_until 20 mock_owns_the_name || fail "dbusmock did not take org.freedesktop.login1"
# ...and it is the template that answers: CanPowerOff, and the mock's own interface.
[[ "$(system_bus_call --dest=org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.login1.Manager.CanPowerOff)" == *yes* ]] || fail "the mock's CanPowerOff"
system_bus_call --dest=org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Mock.GetCalls >/dev/null || fail "no dbusmock behind org.freedesktop.login1"
if [[ $outcome == refused ]]; then
    system_bus_call --dest=org.freedesktop.login1 /org/freedesktop/login1 \
        org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager string:PowerOff \
        string:b string: string:'raise dbus.exceptions.DBusException("Not allowed by the test", name="org.freedesktop.DBus.Error.AccessDenied")' \
        >/dev/null || fail "could not make the mock refuse"
fi

# The PowerOff calls the mock has logged, one a line: "UNIX-TIME.MS PowerOff True" (a refusal
# adds a line "UNIX-TIME.MS PowerOff raised: ...", which is no call).
power_off_calls() {
    grep -E '^[0-9]+\.[0-9]{3} PowerOff( |$)' "$mock_log" 2>/dev/null | grep -v ' PowerOff raised: ' ||
        true
}
power_off_count() {
    power_off_calls | grep -c . || true
}
failure_lines() {
    grep '^tumblin: power-off request' "$DESKTOP_DIR/app.log" || true
}
nothing_reported() {
    [[ -z "$(failure_lines)" ]]
}
reported_as_expected() {
    [[ "$(failure_lines)" == "$expected" ]]
}

app_start "${SIM_ENV[@]}"
arm_program 14 30
armed_caption=$(caption_red_columns)

sim_set_ms $((alarm_ms - 3000))
sim_sleep_until_ms $((alarm_ms - 300))
(($(power_off_count) == 0)) || fail "a request before 14:30: $(power_off_calls)"
sim_sleep_until_ms $((alarm_ms + 3000))
(($(power_off_count) == 1)) || fail "$(power_off_count) requests at 14:30, not 1: $(power_off_calls)"
[[ "$(power_off_calls)" =~ ^([0-9]+)\.([0-9]{3})\ PowerOff\ True$ ]] ||
    fail "not PowerOff(true): $(power_off_calls)"
# The mock stamps real time; the simulated clock is the real one moved by sim_offset_ms.
late=$((BASH_REMATCH[1] * 1000 + 10#${BASH_REMATCH[2]} - (alarm_ms - sim_offset_ms)))
((late >= 0 && late <= late_limit_ms)) || fail "the request came $late ms after 14:30"

if [[ $outcome == accepted ]]; then
    holds 1 nothing_reported || fail "an accepted request was reported: $(failure_lines)"
else
    expected="tumblin: power-off request to org.freedesktop.login1 failed: org.freedesktop.DBus.Error.AccessDenied: Not allowed by the test"
    wait_until 5 reported_as_expected || fail "the refusal's report: $(failure_lines)"
    grep -q 'PowerOff raised: .*Not allowed by the test' "$mock_log" || fail "the mock did not refuse"
fi
# Still one request, the program runs and the alarm stays armed.
(($(power_off_count) == 1)) || fail "$(power_off_count) requests from one minute: $(power_off_calls)"
kill -0 "$APP_PID" 2>/dev/null || fail "the program has ended"
[[ "$(caption_red_columns)" == "$armed_caption" ]] || fail "the caption no longer reads 'Выключить'"
echo "the request reached dbusmock's logind $late ms after 14:30"
echo "PASS: $outcome"
