#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The virtual X display of the desktop tests, started the same way by the Linux harness
# (tests/desktop/session.sh) and the Wine one (tests/wine/wine_desktop.sh). Source it:
#
#   virtual_display_start FOLDER NAME
#       starts Xvfb (1024 x 768, 24 bits, no TCP), its output in FOLDER/NAME.log, and waits
#       until it answers; then sets VIRTUAL_DISPLAY (":N") and VIRTUAL_DISPLAY_PID and returns
#       0. A server that does not come up within 10 s, or does not answer 10 s later, is
#       stopped again, and it returns 1 (the caller may try once more).
#
# Servers started side by side race for a display number (the loser may take the winner's
# socket away), so every harness starts its servers one at a time, under one lock.

virtual_display_start() {
    local folder=$1 name=$2 lock_fd pid answered=0
    local number_file="$folder/$name.display"
    rm -f "$number_file"
    exec {lock_fd}>"${TMPDIR:-/tmp}/tumblin-xvfb-start.lock"
    if ! flock -w 120 "$lock_fd"; then
        exec {lock_fd}>&-
        echo "virtual_display_start: no turn to start Xvfb within 120 s" >&2
        return 1
    fi
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" {lock_fd}>&- \
        >>"$folder/$name.log" 2>&1 &
    pid=$!
    if virtual_display_poll 10 test -s "$number_file"; then
        VIRTUAL_DISPLAY=":$(head -n 1 "$number_file")"
        virtual_display_poll 10 env DISPLAY="$VIRTUAL_DISPLAY" timeout 2 xdpyinfo && answered=1
    fi
    exec {lock_fd}>&-
    if ((answered)); then
        # shellcheck disable=SC2034 # for the harness that sourced this
        VIRTUAL_DISPLAY_PID=$pid
        return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}

# virtual_display_poll SECONDS COMMAND...: COMMAND every 50 ms until it succeeds; false after
# SECONDS.
virtual_display_poll() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    until "$@" >/dev/null 2>&1; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        sleep 0.05
    done
}
