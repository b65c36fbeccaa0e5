#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A simulated wall clock for end-to-end tests, made with libfaketime and changed while the
# program under test runs. Source it after session.sh:
#
#   sim_clock_start [--rate R] [--fake-monotonic] START
#       START: the simulated time to begin at, anything `date -d` reads ("2027-03-01 14:25 UTC").
#       R: how many simulated seconds pass per real second (default 1).
#   app_start "${SIM_ENV[@]}"          # the program runs on the simulated clock
#   sim_now_ms                          # the simulated time now, ms since the epoch
#   sim_set START                       # sets the simulated clock to START (forward or back)
#   sim_sleep_until_ms MS               # waits (in real time) until the simulated clock reaches MS
#
# How: the clock's setting lives in a libfaketime timestamp file ("+OFFSET xRATE"), read anew at
# every clock reading of every process on the clock (FAKETIME_NO_CACHE), so that writing it sets
# the clock of a running program, as setting the system clock would. Every process started with
# SIM_ENV shares one clock: libfaketime keeps the start of the speeded clock in shared memory
# owned by an anchor process that this file starts, so that the program, a fake login manager
# (logging with --clock process) and sim_now_ms all read the same simulated time.
#
# Without --fake-monotonic only the wall clock is simulated and the program's timers run in real
# time, as when the system clock is set. With it the monotonic clock runs at the same rate, so
# that the program's 450 ms tick is 450 simulated ms; then the clock must only be set forward
# (the program's timers would stall on a monotonic clock set back), and --rate may speed it up.

sim_clock_lib=${system_libdir:?source session.sh first}/faketime/libfaketimeMT.so.1
# Preloaded ahead of libfaketime: ppoll() timeouts (Qt's event loop) follow the clock's rate.
: "${SIM_CLOCK_PPOLL:=$desktop_here/../../build/tests/desktop/libsim_clock_ppoll.so}"

sim_clock_start() {
    local rate=1 fake_monotonic=0
    while (($# > 1)); do
        case "$1" in
        --rate)
            rate=$2
            shift
            ;;
        --fake-monotonic) fake_monotonic=1 ;;
        *) fail "sim_clock_start: unknown option $1" ;;
        esac
        shift
    done
    [[ -r "$sim_clock_lib" ]] || fail "libfaketime is not installed ($sim_clock_lib)"
    [[ -r "$SIM_CLOCK_PPOLL" ]] || fail "the ppoll() shim is not built ($SIM_CLOCK_PPOLL)"
    sim_rate=$rate
    sim_file="$DESKTOP_DIR/faketime.rc"
    local start_ms now_ms
    start_ms=$(date -d "$1" +%s%3N) || fail "sim_clock_start: cannot read the time '$1'"
    now_ms=$(date +%s%3N)
    sim_offset_ms=$((start_ms - now_ms))
    sim_clock_write
    # fontconfig on another clock takes the machine's font caches for stale and, as root, would
    # write them anew in the system's cache folder, where every program on the real clock then
    # takes them for stale in turn: on this clock the caches are written to the test's own
    # folder, listed ahead of the system's configuration so that it is the one written.
    mkdir -p "$DESKTOP_DIR/font-cache"
    printf '%s\n' '<?xml version="1.0"?>' '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">' \
        "<fontconfig><cachedir>$DESKTOP_DIR/font-cache</cachedir>" \
        '<include ignore_missing="no">/etc/fonts/fonts.conf</include></fontconfig>' \
        >"$DESKTOP_DIR/fonts.conf"
    # Fractions in the file are read by the C library's strtod, in the program's locale.
    SIM_ENV=(env LC_NUMERIC=C LD_PRELOAD="$SIM_CLOCK_PPOLL:$sim_clock_lib"
        FONTCONFIG_FILE="$DESKTOP_DIR/fonts.conf"
        FAKETIME_TIMESTAMP_FILE="$sim_file"
        FAKETIME_NO_CACHE=1
        # AddressSanitizer wants to be the first preloaded library; libfaketime is.
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
    if ((!fake_monotonic)); then
        SIM_ENV+=(FAKETIME_DONT_FAKE_MONOTONIC=1)
    fi
    # The anchor: the first process on the clock creates the shared memory that holds its start;
    # every later one is pointed at it.
    "${SIM_ENV[@]}" sleep infinity &
    sim_anchor_pid=$!
    desktop_pids+=("$sim_anchor_pid")
    wait_until 10 test -e "/dev/shm/faketime_shm_$sim_anchor_pid" ||
        fail "libfaketime made no shared clock"
    sleep 0.1
    kill -0 "$sim_anchor_pid" 2>/dev/null || fail "the clock's anchor process has ended"
    SIM_ENV+=(FAKETIME_SHARED="/faketime_sem_$sim_anchor_pid /faketime_shm_$sim_anchor_pid")
    at_desktop_exit sim_clock_stop
    sim_clock_confirm "$start_ms" "$now_ms"
}

# sim_clock_confirm START_MS REAL_START_MS: a process on the clock reads the simulated time, not
# the real one. libfaketime ignores a setting it cannot read and leaves the real clock running,
# and a test on the real clock proves nothing.
sim_clock_confirm() {
    local sim_ms real_elapsed_ms expected_ms
    sim_ms=$(sim_now_ms)
    real_elapsed_ms=$(($(date +%s%3N) - $2))
    expected_ms=$(awk -v start="$1" -v elapsed="$real_elapsed_ms" -v rate="$sim_rate" \
        'BEGIN { printf "%.0f", start + elapsed * rate }')
    local error_ms=$((sim_ms - expected_ms))
    ((error_ms < 0)) && error_ms=$((-error_ms))
    # Generous for a loaded machine, far below any offset a test uses.
    ((error_ms <= 5000)) || fail "the simulated clock reads $(date -u -d "@$((sim_ms / 1000))")," \
        "not $(date -u -d "@$((expected_ms / 1000))"): libfaketime did not take the setting" \
        "'$(cat "$sim_file")'"
}

# sim_clock_confirm_process PID: the process runs with libfaketime loaded and on this clock's
# setting file (app_start checks every program it starts on the clock).
sim_clock_confirm_process() {
    grep -q "${sim_clock_lib##*/}" "/proc/$1/maps" 2>/dev/null ||
        fail "process $1 runs without libfaketime, on the real clock"
    grep -q "${SIM_CLOCK_PPOLL##*/}" "/proc/$1/maps" 2>/dev/null ||
        fail "process $1 runs without the ppoll() shim: its timers would not follow the clock"
    tr '\0' '\n' <"/proc/$1/environ" | grep -qxF "FAKETIME_TIMESTAMP_FILE=$sim_file" ||
        fail "process $1 is not on the simulated clock's setting"
}

# The anchor is stopped by a signal, which leaves its shared memory behind.
sim_clock_stop() {
    if [[ -n "${sim_anchor_pid:-}" ]]; then
        kill "$sim_anchor_pid" 2>/dev/null || true
        wait "$sim_anchor_pid" 2>/dev/null || true
        rm -f "/dev/shm/faketime_shm_$sim_anchor_pid" "/dev/shm/sem.faketime_sem_$sim_anchor_pid"
    fi
}

# Replaced in one rename, so that no reader sees half a file.
sim_clock_write() {
    local sign=+ magnitude=$sim_offset_ms
    if ((magnitude < 0)); then
        sign=- magnitude=$((-magnitude))
    fi
    printf '%s%d.%03d x%s\n' "$sign" $((magnitude / 1000)) $((magnitude % 1000)) "$sim_rate" \
        >"$sim_file.new"
    mv -f "$sim_file.new" "$sim_file"
}

sim_now_ms() {
    "${SIM_ENV[@]}" date +%s%3N
}

sim_set() {
    local target_ms now_ms
    target_ms=$(date -d "$1" +%s%3N) || fail "sim_set: cannot read the time '$1'"
    sim_set_ms "$target_ms"
}

sim_set_ms() {
    local now_ms
    now_ms=$(sim_now_ms)
    sim_offset_ms=$((sim_offset_ms + $1 - now_ms))
    sim_clock_write
}

sim_sleep_until_ms() {
    local now_ms
    while now_ms=$(sim_now_ms) && ((now_ms < $1)); do
        # Sleep most of the real time that is left, at least 10 ms.
        local left_ms=$((($1 - now_ms) * 3 / 4 / ${sim_rate%%.*}))
        ((left_ms >= 10)) || left_ms=10
        sleep "$(printf '%d.%03d' $((left_ms / 1000)) $((left_ms % 1000)))"
    done
}
