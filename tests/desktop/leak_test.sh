#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program started, used and closed with Alt+F4 leaks nothing of ours:
#   leak_test.sh
# The program is armed, fires once into a fake login manager, is disarmed and armed again, then
# closed. A build with AddressSanitizer (the sanitize preset) reports its leaks through
# LeakSanitizer at exit, and any report fails: tests/lsan.supp names the libraries' own leaks,
# narrowly. Any other build runs under valgrind's memcheck, where a block definitely or
# indirectly lost fails when a frame of its allocation lies in the program's own code (the
# tumblin namespace or our sources); the libraries' own are listed, not counted, and "possibly
# lost" blocks (pointers into a block, such as the stacks of Qt's threads still running at
# exit) are not leaks.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

here="$(cd "$(dirname "$0")" && pwd)"
sources_root="$(cd "$here/../.." && pwd)"
alarm_ms=$(alarm_moment_ms 1 14:30)

desktop_start
report="$DESKTOP_DIR/leaks.txt"
sim_clock_start "@$((alarm_ms / 1000 - 60))"
private_bus_start || fail "private bus did not start"
login_manager_start --clock process "${SIM_ENV[@]}"

if [[ "$(ldd "$TUMBLIN")" == *libasan* ]]; then
    checker=LeakSanitizer
    supp="$sources_root/tests/lsan.supp"
    app_start "${SIM_ENV[@]}" ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:verify_asan_link_order=0:log_path=$report" \
        LSAN_OPTIONS="suppressions=$supp:print_suppressions=0:report_objects=0"
else
    checker=memcheck
    command -v valgrind >/dev/null || fail "valgrind is not installed"
    app_start "${SIM_ENV[@]}" valgrind --tool=memcheck --leak-check=full \
        --show-leak-kinds=definite,indirect --num-callers=40 --log-file="$report"
fi

arm_program 14 30
sim_set_ms $((alarm_ms - 2000))
wait_until 30 test -s "$LOGIN_LOG" || fail "the alarm did not fire"
# Off and on again: the handlers run once more, the alarm is armed anew.
click "$APP_WINDOW" "$switch_x" "$switch_y"
click "$APP_WINDOW" "$switch_x" "$switch_y"
sleep 1
activate "$APP_WINDOW"
xdotool key alt+F4
wait_until 60 process_ended "$APP_PID" || fail "the program did not end on Alt+F4"
status=0
wait "$APP_PID" || status=$?

# LeakSanitizer writes REPORT.PID; memcheck the file itself.
reports=("$report"*)
[[ -e "${reports[0]}" ]] || {
    ((status == 0)) || fail "exit status $status"
    echo "PASS: $checker found no leak at all"
    exit 0
}
if [[ $checker == LeakSanitizer ]]; then
    cat "${reports[@]}" >&2
    fail "LeakSanitizer reports leaks (above)"
fi
# Each leak record is a paragraph; it is ours when one of its frames is.
ours=$(awk -v RS= -v root="$sources_root/" '
    /(definitely|indirectly) lost in/ {
        if (index($0, "tumblin::") || index($0, root "timer/") || index($0, root "platform/") ||
            index($0, root "window/") || index($0, root "tray/")) print $0 "\n"
    }' "${reports[@]}")
if [[ -n "$ours" ]]; then
    echo "$ours" >&2
    fail "memcheck reports leaks of ours (above)"
fi
((status == 0)) || fail "exit status $status"
echo "memcheck: $(grep -hE "definitely lost:|indirectly lost:" "${reports[@]}" | sed 's/^==[0-9]*== *//' |
    paste -sd ';')"
echo "PASS: memcheck found no leak of ours"
