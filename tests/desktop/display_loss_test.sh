#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display goes away under the running program, as at the end of a session, when the X server
# crashes or when the user runs xkill on the window:
#   display_loss_test.sh CASE
# CASE: server_ends | server_ends_in_error_box | window_killed | window_killed_in_error_box
# The program must end at once with a plain failure status: no signal (a crash is 139), and no
# sanitizer report when it is the sanitize build.
source "$(dirname "$0")/session.sh"

source "$(dirname "$0")/armed_program.sh"

# Qt ends the process with exit() from inside its event handling when the display goes, so
# nothing has been torn down and everything still allocated (fontconfig's set, Qt's own state)
# is live at exit: a leak report there would say nothing. AddressSanitizer and UBSan still watch
# the whole exit, which is where the crash was; leaks are checked on ordinary ends
# (tests/desktop/leak_test.sh).
app_start_checked() {
    local checked=()
    # Read whole: under pipefail, `ldd | grep -q` fails whenever grep stops reading before ldd
    # has written its last line, and the leak check would then stay on by chance.
    if [[ "$(ldd "$TUMBLIN")" == *libasan* ]]; then
        checked=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
    fi
    app_start "${checked[@]}"
}

# The Xvfb that desktop_start started first; fails when that is not an X server any more.
display_server_pid() {
    local pid=${desktop_pids[0]:-}
    [[ -n "$pid" && "$(cat "/proc/$pid/comm" 2>/dev/null)" == Xvfb ]] && echo "$pid"
}

# A failed arming: "x" in the hours field and a flip of the switch open the error box, which
# stays open.
open_error_box() {
    activate "$APP_WINDOW"
    xdotool type "x"
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 10 other_window || fail "no error box opened"
}

end_display_server() {
    local server
    server=$(display_server_pid) || fail "the display server is not running"
    kill "$server"
    wait_until 10 process_ended "$server" || fail "the display server did not end"
}

kill_window_client() {
    # xkill closes the X connection of the client that made the window.
    xkill -id "$APP_WINDOW" >"$DESKTOP_DIR/xkill.log" 2>&1 || fail "xkill failed"
}

expect_plain_failure_exit() {
    wait_until 10 process_ended "$APP_PID" || fail "the program still runs without its display"
    local status=0 log="$DESKTOP_DIR/app.log"
    wait "$APP_PID" || status=$?
    local fault=""
    if ((status >= 128)); then
        fault="the program died of signal $((status - 128)) (exit status $status)"
    elif grep -qE 'Sanitizer|runtime error' "$log"; then
        fault="a sanitizer reported an error at exit"
    elif ((status == 0)); then
        fault="exit status 0 after losing the display"
    elif ! grep -q 'X11 connection broke' "$log"; then
        # It ended because its connection broke, not for some other reason.
        fault="the program did not report the lost display"
    fi
    if [[ -n "$fault" ]]; then
        echo "--- the program's whole output" >&2
        cat "$log" >&2
        fail "$fault"
    fi
    echo "PASS: $1: exit status $status"
}

case_server_ends() {
    desktop_start
    app_start_checked
    end_display_server
    expect_plain_failure_exit "${FUNCNAME[0]#case_}"
}

case_server_ends_in_error_box() {
    desktop_start
    app_start_checked
    open_error_box
    end_display_server
    expect_plain_failure_exit "${FUNCNAME[0]#case_}"
}

case_window_killed() {
    desktop_start
    app_start_checked
    kill_window_client
    expect_plain_failure_exit "${FUNCNAME[0]#case_}"
}

case_window_killed_in_error_box() {
    desktop_start
    app_start_checked
    open_error_box
    kill_window_client
    expect_plain_failure_exit "${FUNCNAME[0]#case_}"
}

case="${1:?usage: display_loss_test.sh CASE}"
declare -F "case_$case" >/dev/null || fail "unknown case $case"
"case_$case"
