#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, armed for 14:30, asks the desktop's session manager for the power-off when
# the alarm fires, and the login manager where the session manager does not take it:
#   session_manager_test.sh CASE
# CASE: gnome | mate | kde | kde_legacy | xfce | lxqt  (the fake session manager of that
#       desktop takes the request: it is asked the desktop's own way, the login manager not at
#       all; expected_session_call below says how) |
#       refused (the fake Xfce session manager refuses: one line on standard error, then the
#       login manager is asked) |
#       real_xfce (Debian's own xfce4-session runs the session: its power-off, which ends the
#       session's programs first, reaches the fake login manager on the private system bus) |
#       gnome_cancel (the fake GNOME session manager answers as gnome-session does when the
#       user presses Cancel in its power-off dialog: one line says so, the login manager is not
#       asked, and the alarm fires again the next day) |
#       real_gnome_cancel, real_gnome_confirm (Debian's own gnome-session 43 runs the session,
#       with a stand-in for GNOME Shell's end-session dialog, end_session_dialog.py, whose user
#       presses Cancel, as above, or Power Off: then gnome-session's own PowerOff is the only
#       one that reaches the login manager) |
#       real_gnome_wait (the same, and the user leaves the dialog open: the request stays with
#       gnome-session, past the 20 s after which the login manager used to be asked)
# One private bus is both the session and the system bus; nothing reaches the machine's own.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

: "${FAKE_SESSION_MANAGER:=$desktop_here/../../build/tests/fake_session_manager/fake_session_manager}"

case_name=${1:?which case}
alarm_ms=$(alarm_moment_ms 1 14:30)

# fake_session_manager_start DESKTOP REPLY: the fake on the session bus; sets SESSION_LOG.
fake_session_manager_start() {
    SESSION_LOG="$DESKTOP_DIR/session.log"
    touch "$SESSION_LOG"
    "$FAKE_SESSION_MANAGER" --desktop "$1" --log "$SESSION_LOG" --reply "$2" \
        >"$DESKTOP_DIR/fake_session_manager.out" 2>&1 &
    desktop_pids+=("$!")
    wait_until 10 grep -q ready "$DESKTOP_DIR/fake_session_manager.out" ||
        fail "the fake session manager did not start: $(cat "$DESKTOP_DIR/fake_session_manager.out")"
}

xfce_state() {
    dbus-send --session --print-reply=literal --dest=org.xfce.SessionManager \
        /org/xfce/SessionManager org.xfce.Session.Manager.GetState 2>/dev/null | awk '{print $2}'
}

# Debian's xfce4-session on the test display and the private session bus, with a home and a
# configuration of its own: a session of one client (xfsettingsd), no agents, nothing saved,
# none of the programs that the machine's other desktops start with every session.
real_xfce_start() {
    command -v xfce4-session >/dev/null || fail "xfce4-session is not installed (scripts/setup)"
    local xfconfd=$system_libdir/xfce4/xfconf/xfconfd
    [[ -x $xfconfd ]] || fail "xfconfd is not installed"
    local home="$DESKTOP_DIR/xfce-home" channel_dir
    channel_dir="$home/.config/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$channel_dir" "$DESKTOP_DIR/xfce-config-dirs"
    cat >"$channel_dir/xfce4-session.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
    <property name="AutoSave" type="bool" value="false"/>
    <property name="PromptOnLogout" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
    <property name="gpg-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array"><value type="string" value="xfsettingsd"/></property>
      <property name="Client0_Priority" type="int" value="20"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
XML
    hide_system_autostart "$home/.config"
    local xfce_env=(env -u SESSION_MANAGER HOME="$home" XDG_CONFIG_HOME="$home/.config"
        XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
        XDG_CONFIG_DIRS="$DESKTOP_DIR/xfce-config-dirs")
    "${xfce_env[@]}" "$xfconfd" >"$DESKTOP_DIR/xfconfd.log" 2>&1 &
    desktop_pids+=("$!")
    wait_until 10 dbus-send --session --print-reply --dest=org.xfce.Xfconf /org/xfce/Xfconf \
        org.freedesktop.DBus.Peer.Ping || fail "xfconfd did not start"
    # In a session of its own, so that the clients it starts can be found and stopped with it.
    "${xfce_env[@]}" setsid xfce4-session >"$DESKTOP_DIR/xfce4-session.log" 2>&1 &
    XFCE_PID=$!
    desktop_pids+=("$XFCE_PID")
    # 1: idle, the session is up. Before that it refuses to end it.
    xfce_idle() { [[ "$(xfce_state)" == 1 ]]; }
    wait_until 30 xfce_idle || fail "xfce4-session did not come up (state $(xfce_state))"
}

gnome_active() {
    dbus-send --session --print-reply=literal --dest=org.gnome.SessionManager \
        /org/gnome/SessionManager org.freedesktop.DBus.Properties.Get \
        string:org.gnome.SessionManager string:SessionIsActive 2>/dev/null | grep -q true
}

# Debian's gnome-session 43 on the test display and the private session bus, with a home of its
# own and a session of one component (a process that only waits), and the stand-in for the
# shell's end-session dialog, whose user answers ANSWER (cancel or confirm). Sets DIALOG_LOG.
real_gnome_start() {
    local binary=/usr/libexec/gnome-session-binary
    [[ -x $binary ]] || fail "gnome-session-bin is not installed (scripts/setup)"
    DIALOG_LOG="$DESKTOP_DIR/dialog.log"
    touch "$DIALOG_LOG"
    "$desktop_here/end_session_dialog.py" --answer "$1" --log "$DIALOG_LOG" \
        >"$DESKTOP_DIR/end_session_dialog.out" 2>&1 &
    desktop_pids+=("$!")
    wait_until 10 grep -q ready "$DESKTOP_DIR/end_session_dialog.out" ||
        fail "the end-session dialog did not start: $(cat "$DESKTOP_DIR/end_session_dialog.out")"
    local home="$DESKTOP_DIR/gnome-home"
    mkdir -p "$home/.config/gnome-session/sessions" "$home/.local/share/applications"
    cat >"$home/.config/gnome-session/sessions/tumblin-test.session" <<'SESSION'
[GNOME Session]
Name=tumblin test
RequiredComponents=tumblin-test-component;
SESSION
    cat >"$home/.local/share/applications/tumblin-test-component.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=A component that only waits
Exec=sleep infinity
X-GNOME-AutoRestart=false
ENTRY
    # In a session of its own, so that the components it starts can be found and stopped with
    # it.
    env -u SESSION_MANAGER HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
        XDG_CONFIG_DIRS="$DESKTOP_DIR/gnome-config-dirs" XDG_CURRENT_DESKTOP=GNOME \
        setsid "$binary" --builtin --disable-acceleration-check --session=tumblin-test \
        >"$DESKTOP_DIR/gnome-session.log" 2>&1 &
    GNOME_PID=$!
    desktop_pids+=("$GNOME_PID")
    wait_until 30 gnome_active || fail "gnome-session did not come up"
}

# What the one request of the firing must have reached, for each desktop of the fake (one case
# each) and the refusal.
declare -A expected_session_call=(
    [gnome]="org.gnome.SessionManager.RequestShutdown
org.gnome.SessionManager.Shutdown"
    [mate]="org.gnome.SessionManager.RequestShutdown"
    [kde]="org.kde.Shutdown.logoutAndShutdown"
    [kde_legacy]="org.kde.KSMServerInterface.logout 0 2 2"
    [xfce]="org.xfce.Session.Manager.Shutdown true"
    [lxqt]="org.lxqt.session.powerOff"
    [refused]="org.xfce.Session.Manager.Shutdown true"
)

desktop_start --session-bus --login-manager ok
case "$case_name" in
refused) fake_session_manager_start xfce error ;;
gnome_cancel) fake_session_manager_start gnome cancel ;;
real_xfce) real_xfce_start ;;
real_gnome_cancel) real_gnome_start cancel ;;
real_gnome_confirm) real_gnome_start confirm ;;
real_gnome_wait) real_gnome_start wait ;;
*)
    # A desktop's own case: the fake of that desktop (kde_legacy: kde-legacy) takes the request.
    [[ -n "${expected_session_call[$case_name]:-}" ]] || fail "unknown case $case_name"
    fake_session_manager_start "${case_name//_/-}" ok
    ;;
esac

sim_clock_start "@$((alarm_ms / 1000 - 60))"
# xfce4-session's and gnome-session's clients too, should they not have ended them.
session_stop() {
    local leader
    for leader in "${XFCE_PID:-}" "${GNOME_PID:-}"; do
        [[ -z "$leader" ]] || pkill -s "$leader" 2>/dev/null || true
    done
}
at_desktop_exit session_stop
app_start "${SIM_ENV[@]}"
arm_program 14 30
sim_set_ms $((alarm_ms - 2000))
sim_sleep_until_ms "$alarm_ms"

cancelled_line='tumblin: power-off cancelled in org.gnome.SessionManager (org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19: Operation was cancelled); the computer stays on and the alarm stays set'
cancel_lines() { grep -cxF "$cancelled_line" "$DESKTOP_DIR/app.log" || true; }
cancel_lines_are() { (($(cancel_lines) == $1)); }
# The user's Cancel number N has been reported, and the dialog it came from opened N times.
cancelled_times() {
    cancel_lines_are "$1" && (($(grep -c '^Open 1 ' "${DIALOG_LOG:-/dev/null}" || true) == $1))
}
request_lines() { grep -c '^tumblin: ' "$DESKTOP_DIR/app.log" || true; }
login_manager_asked() { (($(request_count) >= 1)); }
# PowerOff calls alone: a real session's programs ask the login manager other things (an
# xscreensaver that the session starts takes a sleep inhibitor, gnome-session a shutdown one).
power_off_count() { grep -c '^PowerOff ' "$LOGIN_LOG" || true; }
power_off_asked() { (($(power_off_count) >= 1)); }
no_power_off() { (($(power_off_count) == 0)); }

case "$case_name" in
real_xfce)
    wait_until 20 power_off_asked || fail "no power-off reached the login manager"
    wait_until 20 process_ended "$XFCE_PID" || fail "xfce4-session did not end the session"
    ;;
refused)
    wait_until 20 login_manager_asked || fail "the login manager was not asked"
    ;;
gnome_cancel)
    wait_until 20 grep -qxF "$cancelled_line" "$DESKTOP_DIR/app.log" ||
        fail "no line about the cancel: $(cat "$DESKTOP_DIR/app.log")"
    ;;
real_gnome_cancel)
    wait_until 20 cancelled_times 1 || fail "the cancel was not reported once: dialog" \
        "$(cat "$DIALOG_LOG"), program: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
real_gnome_wait)
    wait_until 20 grep -q '^Open 1 ' "$DIALOG_LOG" || fail "no dialog was opened"
    ;;
real_gnome_confirm)
    # gnome-session ends the session and asks the login manager itself.
    wait_until 20 grep -q '^PowerOff ' "$LOGIN_LOG" ||
        fail "gnome-session asked no power-off: dialog $(cat "$DIALOG_LOG")"
    ;;
*)
    wait_until 20 test -s "$SESSION_LOG" || fail "the session manager was not asked"
    ;;
esac
# Long enough for a wrong second request to arrive.
sleep 2
kill -0 "$APP_PID" 2>/dev/null || fail "the program has ended"

if [[ -n "${expected_session_call[$case_name]:-}" ]]; then
    [[ "$(cat "$SESSION_LOG")" == "${expected_session_call[$case_name]}" ]] ||
        fail "the session manager got: $(cat "$SESSION_LOG")"
fi
case "$case_name" in
gnome_cancel | real_gnome_cancel)
    # Final: nobody else asked, the program runs on, armed. The next day the alarm fires again
    # and the dialog is asked for again.
    (($(power_off_count) == 0)) || fail "the login manager was asked: $(cat "$LOGIN_LOG")"
    (($(request_lines) == 1)) || fail "not one line on standard error: $(cat "$DESKTOP_DIR/app.log")"
    if [[ $case_name == real_gnome_cancel ]]; then
        [[ "$(cat "$DIALOG_LOG")" == $'Open 1 60 0\nemitted Canceled\nemitted Closed' ]] ||
            fail "the dialog saw: $(cat "$DIALOG_LOG")"
    else
        [[ "$(cat "$SESSION_LOG")" == $'org.gnome.SessionManager.RequestShutdown\norg.gnome.SessionManager.Shutdown' ]] ||
            fail "the session manager got: $(cat "$SESSION_LOG")"
    fi
    sim_set_ms $((alarm_ms + 86400000 - 2000))
    sim_sleep_until_ms $((alarm_ms + 86400000))
    if [[ $case_name == real_gnome_cancel ]]; then
        wait_until 20 cancelled_times 2 || fail "the next day's request was not cancelled as" \
            "the first: dialog $(cat "$DIALOG_LOG"), program: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    else
        wait_until 20 cancel_lines_are 2 ||
            fail "no second request the next day: $(cat "$DESKTOP_DIR/app.log")"
    fi
    sleep 1
    (($(power_off_count) == 0)) || fail "the login manager was asked: $(cat "$LOGIN_LOG")"
    (($(request_lines) == 2)) || fail "not two lines on standard error: $(cat "$DESKTOP_DIR/app.log")"
    ;;
real_gnome_wait)
    # Nobody is asked in the meantime, however long the user takes.
    holds 25 no_power_off || fail "the login manager was asked: $(cat "$LOGIN_LOG")"
    [[ "$(cat "$DIALOG_LOG")" == 'Open 1 60 0' ]] || fail "the dialog saw: $(cat "$DIALOG_LOG")"
    (($(request_lines) == 0)) || fail "a request ended: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
real_gnome_confirm)
    # The program's request stays with gnome-session, which went ahead: its own PowerOff(true),
    # after its delay inhibitor, is the one the login manager got.
    [[ "$(grep -c '^PowerOff true ' "$LOGIN_LOG")" == 1 && "$(power_off_count)" == 1 ]] ||
        fail "not one PowerOff(true): $(cat "$LOGIN_LOG")"
    grep -q '^Inhibit s:shutdown ' "$LOGIN_LOG" || fail "gnome-session took no inhibitor: $(cat "$LOGIN_LOG")"
    [[ "$(cat "$DIALOG_LOG")" == $'Open 1 60 0\nemitted ConfirmedShutdown' ]] ||
        fail "the dialog saw: $(cat "$DIALOG_LOG")"
    (($(request_lines) == 0)) || fail "a request failed: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
refused)
    (($(request_count) == 1)) || fail "$(request_count) requests to the login manager: $(cat "$LOGIN_LOG")"
    last_request_ms >/dev/null
    (($(request_lines) == 1)) || fail "not one line on standard error: $(cat "$DESKTOP_DIR/app.log")"
    grep -q '^tumblin: power-off request to org.xfce.SessionManager failed: org.xfce.SessionManager.Error.Failed: .*; asking the login manager instead$' \
        "$DESKTOP_DIR/app.log" || fail "the refusal's line: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
real_xfce)
    # xfce4-session's own request; the program's was taken by xfce4-session and it asked
    # nothing else.
    (($(power_off_count) == 1)) || fail "$(power_off_count) power-offs asked of the login manager: $(cat "$LOGIN_LOG")"
    last_request_ms >/dev/null
    (($(request_lines) == 0)) || fail "a request failed: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
*)
    (($(request_count) == 0)) || fail "the login manager was asked too: $(cat "$LOGIN_LOG")"
    (($(request_lines) == 0)) || fail "a request failed: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
esac
echo "PASS: $case_name"
