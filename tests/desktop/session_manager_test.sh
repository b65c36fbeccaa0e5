#!/usr/bin/env bash
# The real program, armed for 14:30, asks the desktop's session manager for the power-off when
# the alarm fires, and the login manager where the session manager does not take it:
#   session_manager_test.sh CASE
# CASE: gnome | mate | kde | kde_legacy | xfce | lxqt  (the fake session manager of that
#       desktop takes the request: it is asked the desktop's own way, the login manager not at
#       all) |
#       refused (the fake Xfce session manager refuses: one line on standard error, then the
#       login manager is asked) |
#       real_xfce (Debian's own xfce4-session runs the session: its power-off, which ends the
#       session's programs first, reaches the fake login manager on the private system bus)
# One private bus is both the session and the system bus; nothing reaches the machine's own.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/sim_clock.sh"
source "$(dirname "$0")/armed_program.sh"

: "${FAKE_SESSION_MANAGER:=$desktop_here/../../build/tests/fake_session_manager/fake_session_manager}"

case_name=${1:?which case}
alarm_ms=$(day_ms 1 14:30)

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

desktop_start --session-bus --login-manager ok
case "$case_name" in
gnome | mate | kde | xfce | lxqt) fake_session_manager_start "$case_name" ok ;;
kde_legacy) fake_session_manager_start kde-legacy ok ;;
refused) fake_session_manager_start xfce error ;;
real_xfce) real_xfce_start ;;
*) fail "unknown case $case_name" ;;
esac

sim_clock_start "@$((alarm_ms / 1000 - 60))"
# xfce4-session's clients too, should it not have ended them.
xfce_stop() {
    [[ -z "${XFCE_PID:-}" ]] || pkill -s "$XFCE_PID" 2>/dev/null || true
}
at_desktop_exit xfce_stop
app_start "${SIM_ENV[@]}"
arm_program 14 30
sim_set_ms $((alarm_ms - 2000))
sim_sleep_until_ms "$alarm_ms"

# What the one request of the firing must have reached.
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
request_lines() { grep -c '^tumblin: ' "$DESKTOP_DIR/app.log" || true; }
login_manager_asked() { (($(request_count) >= 1)); }

case "$case_name" in
real_xfce)
    wait_until 20 login_manager_asked || fail "no power-off reached the login manager"
    wait_until 20 process_ended "$XFCE_PID" || fail "xfce4-session did not end the session"
    ;;
refused)
    wait_until 20 login_manager_asked || fail "the login manager was not asked"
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
    (($(request_count) == 1)) || fail "$(request_count) requests to the login manager: $(cat "$LOGIN_LOG")"
    last_request_ms >/dev/null
    (($(request_lines) == 0)) || fail "a request failed: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
*)
    (($(request_count) == 0)) || fail "the login manager was asked too: $(cat "$LOGIN_LOG")"
    (($(request_lines) == 0)) || fail "a request failed: $(grep '^tumblin: ' "$DESKTOP_DIR/app.log")"
    ;;
esac
echo "PASS: $case_name"
