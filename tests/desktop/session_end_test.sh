#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The X session ends while the real program runs as a client of its session manager: the manager
# asks it to save itself for the shutdown, tells it to die and closes the connection at once, as
# gnome-session does. The program must end with status 0, whatever it still writes to the closed
# connection.
#   session_end_test.sh CASE
# CASE: stand_in (a small session manager of the X Session Management Protocol, built here) |
#       stand_in_error_box (the same with the error box open) |
#       manager_gone (the stand-in goes away without ending the session) |
#       gnome_session (Debian's gnome-session, headless, ends the session with Logout)
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/armed_program.sh"

: "${XSMP_SESSION_MANAGER:=$desktop_here/../../build/tests/desktop/xsmp_session_manager}"

# stand_in_start: the stand-in session manager; sets XSMP_LOG, XSMP_PID and SESSION_ADDRESS.
stand_in_start() {
    XSMP_LOG="$DESKTOP_DIR/xsmp.steps"
    touch "$XSMP_LOG"
    "$XSMP_SESSION_MANAGER" "$XSMP_LOG" >"$DESKTOP_DIR/xsmp.out" 2>"$DESKTOP_DIR/xsmp.log" &
    XSMP_PID=$!
    desktop_pids+=("$XSMP_PID")
    wait_until 10 grep -qx ready "$DESKTOP_DIR/xsmp.out" ||
        fail "the session manager did not start: $(cat "$DESKTOP_DIR/xsmp.log")"
    SESSION_ADDRESS=$(sed -n 's/^SESSION_MANAGER=//p' "$DESKTOP_DIR/xsmp.out")
}

step_done() { grep -qx "$1" "$XSMP_LOG"; }

# program_ended_with_status_0: the program, which has ended, ended with status 0, not by a signal.
program_ended_with_status_0() {
    local status=0
    wait "$APP_PID" || status=$?
    if ((status != 0)); then
        ((status > 128)) && fail "the program died of signal $((status - 128)) (exit status $status)"
        fail "exit status $status"
    fi
}

# end_session_expecting_status_0: the session ends; the program must end with status 0.
end_session_expecting_status_0() {
    kill -USR1 "$XSMP_PID"
    wait_until 20 step_done "die sent" ||
        fail "the session did not end: $(tr '\n' ',' <"$XSMP_LOG")"
    wait_until 10 process_ended "$APP_PID" || fail "the program still runs after Die"
    program_ended_with_status_0
    echo "steps: $(tr '\n' ',' <"$XSMP_LOG")"
}

case_stand_in() {
    desktop_start
    stand_in_start
    app_start env SESSION_MANAGER="$SESSION_ADDRESS"
    # Registered, and its first save (every new client's) is done: the program is a client.
    wait_until 10 step_done saved || fail "the program did not join the session: $(cat "$XSMP_LOG")"
    end_session_expecting_status_0
}

case_stand_in_error_box() {
    desktop_start
    stand_in_start
    app_start env SESSION_MANAGER="$SESSION_ADDRESS"
    wait_until 10 step_done saved || fail "the program did not join the session: $(cat "$XSMP_LOG")"
    activate "$APP_WINDOW"
    xdotool type x
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 10 other_window || fail "no error box opened"
    end_session_expecting_status_0
}

# The real gnome-session, on Xvfb without a shell, in a home of its own, with the private bus as
# its session bus and as the system bus (the fake login manager on it: gnome-session will not run
# without a system bus, and must never reach the machine's). The program joins it as any X
# client of the session does, through SESSION_MANAGER; the session then ends with
# org.gnome.SessionManager.Logout(1), no confirmation, as the power-off's end of the session does.
case_gnome_session() {
    local binary=/usr/libexec/gnome-session-binary
    [[ -x "$binary" ]] || fail "$binary is missing (scripts/setup installs gnome-session-bin)"
    desktop_start --session-bus --login-manager ok
    export HOME="$DESKTOP_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_DIRS="$DESKTOP_DIR/xdg" XDG_DATA_DIRS=/usr/share
    # The machine's autostart entries stay out: the session has no component but the program.
    mkdir -p "$XDG_CONFIG_HOME/gnome-session/sessions" "$XDG_CONFIG_DIRS"
    printf '[GNOME Session]\nName=tumblin test\nRequiredComponents=\n' \
        >"$XDG_CONFIG_HOME/gnome-session/sessions/tumblin-test.session"
    XDG_CURRENT_DESKTOP=GNOME "$binary" --builtin --disable-acceleration-check \
        --session=tumblin-test >"$DESKTOP_DIR/gnome-session.log" 2>&1 &
    local session_pid=$!
    desktop_pids+=("$session_pid")
    wait_until 20 gnome_session_call IsSessionRunning ||
        fail "gnome-session did not start: $(tail -n 5 "$DESKTOP_DIR/gnome-session.log")"
    # Its ICE sockets, as it names them in the SESSION_MANAGER of its own children.
    local host
    host=$(hostname)
    app_start env SESSION_MANAGER="local/$host:@/tmp/.ICE-unix/$session_pid,unix/$host:/tmp/.ICE-unix/$session_pid"
    wait_until 10 gnome_session_has_client ||
        fail "the program did not join the session: $(gnome_session_call GetClients)"
    gnome_session_call Logout uint32:1 >/dev/null || fail "Logout was refused"
    wait_until 30 process_ended "$APP_PID" || fail "the program still runs after the session ended"
    program_ended_with_status_0
    wait_until 30 process_ended "$session_pid" || fail "gnome-session did not end after Logout"
}

# gnome_session_call METHOD [ARGUMENT...]: a call to org.gnome.SessionManager, its reply printed.
gnome_session_call() {
    local method=$1
    shift
    dbus-send --session --print-reply --reply-timeout=5000 --dest=org.gnome.SessionManager \
        /org/gnome/SessionManager "org.gnome.SessionManager.$method" "$@"
}

gnome_session_has_client() {
    gnome_session_call GetClients | grep -q 'object path "/org/gnome/SessionManager/Client'
}

# cpu_ticks PID: the process's user and system time so far, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# The session manager goes away without telling the program to die (it crashed, say): the
# program goes on as before, without spinning on the dead connection, and ends with status 0
# when its window is closed.
case_manager_gone() {
    desktop_start
    stand_in_start
    app_start env SESSION_MANAGER="$SESSION_ADDRESS"
    wait_until 10 step_done saved || fail "the program did not join the session: $(cat "$XSMP_LOG")"
    kill "$XSMP_PID"
    wait "$XSMP_PID" || true
    sleep 1
    process_ended "$APP_PID" && fail "the program ended with its session manager"
    local before after
    before=$(cpu_ticks "$APP_PID")
    sleep 2
    after=$(cpu_ticks "$APP_PID")
    # Idle, the program takes a few milliseconds a second; a loop on the dead connection all of
    # a processor (100 ticks a second).
    ((after - before < 50)) || fail "the program took $((after - before)) ticks in 2 s after its session manager went"
    # Closed as the window manager closes a window; a key typed under load may reach the window
    # manager before the window is active, and this case is about the end, not the key.
    wmctrl -i -c "$APP_WINDOW"
    wait_until 20 process_ended "$APP_PID" || fail "the program did not end when its window was closed"
    local status=0
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "exit status $status"
    echo "CPU in 2 s after the manager went: $((after - before)) ticks"
}

case="${1:?usage: session_end_test.sh CASE}"
declare -F "case_$case" >/dev/null || fail "unknown case $case"
"case_$case"
echo "PASS: $case"
