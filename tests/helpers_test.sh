#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck disable=SC2016 # the scripts handed to bash -c expand in that shell, not here
# The interfaces that the desktop tests rely on: tests/private_bus.sh, the fake login manager
# and the fake session manager, as their header comments describe them.
#   tests/helpers_test.sh PATH-TO-fake_login_manager PATH-TO-fake_session_manager
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bus_script="$here/private_bus.sh"
fake="${1:?usage: helpers_test.sh PATH-TO-fake_login_manager PATH-TO-fake_session_manager}"
session_fake="${2:?usage: helpers_test.sh PATH-TO-fake_login_manager PATH-TO-fake_session_manager}"
work=$(mktemp -d "${TMPDIR:-/tmp}/tumblin-helpers-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
check() { # check DESCRIPTION COMMAND...
    local description="$1"
    shift
    if "$@"; then
        echo "ok: $description"
    else
        echo "FAILED: $description"
        failures=$((failures + 1))
    fi
}

# run: the command's status comes back, the bus answers inside and is gone afterwards.
inside='dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.Peer.Ping >/dev/null || exit 99
echo "${DBUS_SYSTEM_BUS_ADDRESS#unix:path=}" >"$0"
[[ "$DBUS_SYSTEM_BUS_ADDRESS" == "$PRIVATE_BUS_ADDRESS" ]] || exit 98
[[ "$DBUS_SESSION_BUS_ADDRESS" == unix:path=/nonexistent/* ]] || exit 97
exit 7'
"$bus_script" run -- bash -c "$inside" "$work/seen"
status=$?
check "run returns the command's status ($status)" test "$status" -eq 7
read -r socket <"$work/seen"
socket=${socket%%,*}
check "run stops its bus" bash -c "! pgrep -f 'address=unix:path=$socket\$' >/dev/null"
check "run removes its socket" test ! -e "$socket"
# A command on a private bus may start a private bus of its own, which replaces the first for it.
nested='"$0" run -- bash -c '\''[[ "$DBUS_SYSTEM_BUS_ADDRESS" != "$0" ]]'\'' "$DBUS_SYSTEM_BUS_ADDRESS"'
"$bus_script" run -- bash -c "$nested" "$bus_script" >/dev/null 2>&1
check "a private bus inside a private bus starts" test $? -eq 0

"$bus_script" run --session -- bash -c '[[ "$DBUS_SESSION_BUS_ADDRESS" == "$DBUS_SYSTEM_BUS_ADDRESS" ]]'
check "run --session exports the session bus too" test $? -eq 0
"$bus_script" run >/dev/null 2>&1
check "run without a command fails with 125" test $? -eq 125
"$bus_script" run --socket /nonexistent/dir/bus -- true >/dev/null 2>&1
check "run fails with 125 when the bus cannot start" test $? -eq 125

# Sourced: start and stop, with the variables exported to children.
(
    # shellcheck source=tests/private_bus.sh
    source "$bus_script"
    private_bus_start || exit 1
    bash -c '[[ "$DBUS_SYSTEM_BUS_ADDRESS" == "$PRIVATE_BUS_ADDRESS" ]]' || exit 2
    pid=$private_bus_pid
    private_bus_start 2>/dev/null && exit 3
    private_bus_stop
    private_bus_stop
    ! kill -0 "$pid" 2>/dev/null && [[ -z "${private_bus_pid:-}" ]]
)
check "sourced start and stop" test $? -eq 0

# The fake refuses anything that may be the machine's own system bus.
for address in "" unix:path=/run/dbus/system_bus_socket unix:path=/var/run/dbus/system_bus_socket \
    tcp:host=localhost,port=1; do
    DBUS_SYSTEM_BUS_ADDRESS="$address" "$fake" --log "$work/refused.log" 2>/dev/null
    check "fake refuses DBUS_SYSTEM_BUS_ADDRESS=\"$address\" with 2" test $? -eq 2
done
env -u DBUS_SYSTEM_BUS_ADDRESS "$fake" --log "$work/refused.log" 2>/dev/null
check "fake refuses an unset DBUS_SYSTEM_BUS_ADDRESS with 2" test $? -eq 2
check "a refusing fake writes no log" test ! -e "$work/refused.log"

# The fake on a private bus, in each reply mode.
fake_session='
fake=$1 log=$2 mode=$3
coproc FAKE { exec "$fake" --log "$log" --reply "$mode"; }
IFS= read -r -t 10 line <&"${FAKE[0]}" && [[ "$line" == ready ]] || exit 90
call() { dbus-send --system --print-reply --reply-timeout=2000 --type=method_call \
    --dest=org.freedesktop.login1 /org/freedesktop/login1 "$@" 2>&1; }
case "$mode" in
ok) call org.freedesktop.login1.Manager.PowerOff boolean:true | grep -q "^method return" || exit 91 ;;
error) call org.freedesktop.login1.Manager.PowerOff boolean:true |
    grep -q "org.freedesktop.DBus.Error.AccessDenied" || exit 91 ;;
error:*) call org.freedesktop.login1.Manager.PowerOff boolean:true |
    grep -q "${mode#error:}" || exit 91 ;;
never) dbus-send --system --print-reply --reply-timeout=300 --type=method_call \
    --dest=org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.login1.Manager.PowerOff boolean:true 2>&1 |
    grep -q "org.freedesktop.DBus.Error.NoReply" || exit 91 ;;
esac
call org.freedesktop.login1.Manager.Reboot boolean:false >/dev/null
call org.freedesktop.login1.Manager.PowerOff string:"true thing" >/dev/null
call org.freedesktop.DBus.Introspectable.Introspect | grep -q PowerOff || exit 92
exit 0'
for mode in ok error error:org.freedesktop.DBus.Error.InteractiveAuthorizationRequired never; do
    log="$work/${mode//[:.]/_}.log"
    "$bus_script" run -- bash -c "$fake_session" bash "$fake" "$log" "$mode"
    check "fake serves in --reply $mode" test $? -eq 0
    check "fake logs each call as MEMBER ARGS TIME in --reply $mode" \
        grep -Eqz '^PowerOff true [0-9]{13}
Reboot false [0-9]{13}
PowerOff s:true%20thing [0-9]{13}
$' "$log"
done
"$fake" --log "$work/x.log" --reply maybe 2>/dev/null
check "fake rejects an unknown reply mode with 2" test $? -eq 2
"$fake" --log "$work/x.log" --reply error:not-a-name 2>/dev/null
check "fake rejects an error that is no D-Bus error name with 2" test $? -eq 2
"$fake" --log "$work/x.log" --clock fake 2>/dev/null
check "fake rejects an unknown clock with 2" test $? -eq 2

# Under a preloaded libfaketime the fake stamps calls with the real clock, or with --clock
# process with the simulated one.
clock_session='
fake=$1 log=$2 clock=$3
coproc FAKE { LD_PRELOAD=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/faketime/libfaketimeMT.so.1 \
    FAKETIME="@2001-02-03 04:05:06" TZ=UTC \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    exec "$fake" --log "$log" --clock "$clock"; }
IFS= read -r -t 10 line <&"${FAKE[0]}" && [[ "$line" == ready ]] || exit 90
dbus-send --system --print-reply --type=method_call --dest=org.freedesktop.login1 \
    /org/freedesktop/login1 org.freedesktop.login1.Manager.PowerOff boolean:true >/dev/null'
for clock in real process; do
    "$bus_script" run -- bash -c "$clock_session" bash "$fake" "$work/clock-$clock.log" "$clock"
    stamp=$(awk '{print $3}' "$work/clock-$clock.log" 2>/dev/null)
    if [[ $clock == real ]]; then
        expected=$(date +%s)
    else
        expected=$(date -u -d "2001-02-03 04:05:06" +%s)
    fi
    check "fake stamps with --clock $clock ($stamp, about ${expected}000)" \
        test $((${stamp:-0} / 1000 - expected)) -ge -60 -a $((${stamp:-0} / 1000 - expected)) -le 60
done

# A fake whose bus goes away ends by itself.
(
    # shellcheck source=tests/private_bus.sh
    source "$bus_script"
    private_bus_start || exit 1
    coproc FAKE { exec "$fake" --log "$work/gone.log"; }
    IFS= read -r -t 10 line <&"${FAKE[0]}" && [[ "$line" == ready ]] || exit 2
    # shellcheck disable=SC2153 # FAKE_PID is the coproc's
    fake_pid=$FAKE_PID
    private_bus_stop
    for ((i = 0; i < 100; ++i)); do
        if ! kill -0 "$fake_pid" 2>/dev/null; then
            wait "$fake_pid"
            exit $?
        fi
        sleep 0.05
    done
    kill "$fake_pid"
    exit 3
)
check "fake ends with status 0 when its bus goes away" test $? -eq 0

# The fake session manager refuses anything that may be the machine's own system bus.
for address in "" unix:path=/run/dbus/system_bus_socket tcp:host=localhost,port=1; do
    DBUS_SESSION_BUS_ADDRESS="$address" "$session_fake" --desktop xfce --log "$work/refused-session.log" \
        2>/dev/null
    check "session fake refuses DBUS_SESSION_BUS_ADDRESS=\"$address\" with 2" test $? -eq 2
done
check "a refusing session fake writes no log" test ! -e "$work/refused-session.log"
DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/x "$session_fake" --desktop windows --log "$work/x.log" \
    2>/dev/null
check "session fake rejects an unknown desktop with 2" test $? -eq 2

# The fake session manager on a private bus: the power-off request answered as --reply says,
# a wrong signature and an unknown method refused as the real ones refuse them.
session_fake_session='
fake=$1 log=$2 mode=$3
coproc FAKE { exec "$fake" --desktop xfce --log "$log" --reply "$mode"; }
IFS= read -r -t 10 line <&"${FAKE[0]}" && [[ "$line" == ready ]] || exit 90
call() { dbus-send --session --print-reply --reply-timeout=2000 --type=method_call \
    --dest=org.xfce.SessionManager /org/xfce/SessionManager "$@" 2>&1; }
case "$mode" in
ok) call org.xfce.Session.Manager.Shutdown boolean:true | grep -q "^method return" || exit 91 ;;
error) call org.xfce.Session.Manager.Shutdown boolean:true |
    grep -q "org.xfce.SessionManager.Error.Failed" || exit 91 ;;
esac
call org.xfce.Session.Manager.Shutdown | grep -q org.freedesktop.DBus.Error.InvalidArgs || exit 92
call org.xfce.Session.Manager.PowerOff | grep -q org.freedesktop.DBus.Error.UnknownMethod || exit 93
call org.xfce.Session.Manager.Logout boolean:false boolean:true | grep -q "^method return" || exit 94
exit 0'
for mode in ok error; do
    log="$work/session-$mode.log"
    "$bus_script" run --session -- bash -c "$session_fake_session" bash "$session_fake" "$log" "$mode"
    check "session fake serves in --reply $mode" test $? -eq 0
    check "session fake logs each call as INTERFACE.MEMBER ARGS in --reply $mode" \
        grep -Eqz '^org.xfce.Session.Manager.Shutdown true
org.xfce.Session.Manager.Shutdown
org.xfce.Session.Manager.PowerOff
org.xfce.Session.Manager.Logout false true
$' "$log"
done

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
