#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private D-Bus message bus for tests, so that nothing a test sends can reach the machine's
# own system bus (where org.freedesktop.login1 would really power the computer off).
#
# Run a command on a fresh bus:
#   tests/private_bus.sh run [--session] [--socket PATH] -- COMMAND [ARG...]
#     Starts a bus, exports DBUS_SYSTEM_BUS_ADDRESS (and with --session also
#     DBUS_SESSION_BUS_ADDRESS) naming it, runs COMMAND, stops the bus and exits with COMMAND's
#     exit status; 125 when the bus cannot be started. The bus is stopped also when COMMAND
#     fails or this script is interrupted (INT, TERM, HUP).
#
# Or source it into a test script:
#   source tests/private_bus.sh
#   private_bus_start [--session] [--socket PATH]    # returns non-zero when it cannot start
#   ...                                              # the bus runs here
#   private_bus_stop                                 # safe to call twice
#     private_bus_start exports DBUS_SYSTEM_BUS_ADDRESS (and with --session
#     DBUS_SESSION_BUS_ADDRESS) and PRIVATE_BUS_ADDRESS (the same address), keeps the daemon's
#     pid in private_bus_pid (not exported: a test run under a private bus may start one of its
#     own), and sets an EXIT trap that calls private_bus_stop. A script with an EXIT trap of its own
#     must set it before private_bus_start (which then leaves it alone) and call
#     private_bus_stop from it.
#
# Without --session, DBUS_SESSION_BUS_ADDRESS names a socket that does not exist: the program
# asks the desktop's session manager on the session bus to power off, and no test may reach
# the machine's own session either.
#
# The bus listens on a socket in a new temporary directory unless --socket names one; it uses
# tests/dbus/private-bus.conf (anyone may own any name, no service activation). dbus-daemon
# runs without LD_PRELOAD, so a preloaded libfaketime or sanitizer runtime stays with the test.

private_bus_conf="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/dbus/private-bus.conf"

private_bus_start() {
    local export_session=0 socket=""
    while (($# > 0)); do
        case "$1" in
        --session) export_session=1 ;;
        --socket)
            socket="${2:?private_bus_start: --socket needs a path}"
            shift
            ;;
        *)
            echo "private_bus_start: unknown option $1" >&2
            return 2
            ;;
        esac
        shift
    done
    if [[ -n "${private_bus_pid:-}" ]]; then
        echo "private_bus_start: a bus is already running (pid $private_bus_pid)" >&2
        return 1
    fi
    command -v dbus-daemon >/dev/null || {
        echo "private_bus_start: dbus-daemon not found" >&2
        return 1
    }

    private_bus_dir=$(mktemp -d "${TMPDIR:-/tmp}/tumblin-bus.XXXXXX") || return 1
    [[ -n "$socket" ]] || socket="$private_bus_dir/bus"
    local address_file="$private_bus_dir/address"

    env -u LD_PRELOAD dbus-daemon --nofork --nopidfile --config-file="$private_bus_conf" \
        --address="unix:path=$socket" --print-address=3 3>"$address_file" </dev/null 2>"$private_bus_dir/daemon.log" &
    private_bus_pid=$!
    if [[ -z "$(trap -p EXIT)" ]]; then
        trap private_bus_stop EXIT
    fi

    # The daemon prints its address once it listens; give up after about ten seconds.
    local tries
    for ((tries = 0; tries < 200; ++tries)); do
        if [[ -s "$address_file" ]]; then
            PRIVATE_BUS_ADDRESS=$(head -n 1 "$address_file")
            export PRIVATE_BUS_ADDRESS
            export DBUS_SYSTEM_BUS_ADDRESS="$PRIVATE_BUS_ADDRESS"
            if ((export_session)); then
                export DBUS_SESSION_BUS_ADDRESS="$PRIVATE_BUS_ADDRESS"
            else
                export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session_bus_socket
            fi
            return 0
        fi
        kill -0 "$private_bus_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "private_bus_start: dbus-daemon did not start:" >&2
    cat "$private_bus_dir/daemon.log" >&2
    private_bus_stop
    return 1
}

private_bus_stop() {
    if [[ -n "${private_bus_pid:-}" ]]; then
        kill "$private_bus_pid" 2>/dev/null || true
        wait "$private_bus_pid" 2>/dev/null || true
    fi
    if [[ -n "${private_bus_dir:-}" ]]; then
        rm -rf "$private_bus_dir"
    fi
    unset private_bus_pid PRIVATE_BUS_ADDRESS private_bus_dir
    return 0
}

private_bus_run() {
    local options=()
    while (($# > 0)) && [[ "$1" != -- ]]; do
        options+=("$1")
        shift
    done
    if [[ "${1:-}" != -- ]] || (($# < 2)); then
        echo "usage: private_bus.sh run [--session] [--socket PATH] -- COMMAND [ARG...]" >&2
        return 125
    fi
    shift
    local command_pid=""
    # A signal stops the command as well as the bus; bash runs a trap only between commands,
    # so the command runs in the background (keeping our stdin) and we wait for it.
    # shellcheck disable=SC2317 # run by the traps below
    private_bus_run_interrupted() {
        [[ -z "$command_pid" ]] || kill "$command_pid" 2>/dev/null || true
        private_bus_stop
        exit "$1"
    }
    trap private_bus_stop EXIT
    trap 'private_bus_run_interrupted 129' HUP
    trap 'private_bus_run_interrupted 130' INT
    trap 'private_bus_run_interrupted 143' TERM
    private_bus_start "${options[@]}" || return 125
    "$@" <&0 &
    command_pid=$!
    local status=0
    wait "$command_pid" || status=$?
    command_pid=""
    private_bus_stop
    return "$status"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    if [[ "${1:-}" == run ]]; then
        shift
        private_bus_run "$@"
        exit $?
    fi
    echo "usage: private_bus.sh run [--session] [--socket PATH] -- COMMAND [ARG...]" >&2
    echo "   or: source private_bus.sh; private_bus_start [...]; ...; private_bus_stop" >&2
    exit 125
fi
