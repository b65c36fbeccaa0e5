#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's start and memory under Wine against the floor (bench/wine/floor_window.c,
# the least a Win32 program does to show the same window) and against the Linux program, in one
# run:
#   bench/wine_start.sh [STARTS] [JSON]   (9 starts of each by default, alternating, after one
#                                          unmeasured start of each; every figure to JSON)
# Needs the default build (build/tumblin) and the Windows build (build-windows). Each start is
# timed from the launch to the window "Тумблин" being viewable on the X display, polled every few
# milliseconds with xdotool (good to about 5 ms); 2 s later the memory is read: for tumblin.exe
# and the floor their working set as Windows counts it (window_probe) and the Wine process's
# resident memory as Linux counts it, for the Linux program its resident memory (VmRSS and the
# peak VmHWM). The Wine programs run in a warm Wine (server and desktop already up), as a user's
# second start would.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
starts=${1:-9}
json=${2:-}
export TUMBLIN_EXE="$root/build-windows/win32/tumblin.exe"
export WINDOW_PROBE="$root/build-windows/tests/wine/window_probe.exe"
export SHUTDOWN_STAND_IN="$root/build-windows/platform/windows/tests/shutdown.exe"
export TUMBLIN_WINE_PREFIX="$root/build-windows/wine/prefix"
floor_exe="$root/build-windows/bench/wine/floor_window.exe"
linux_program="$root/build/tumblin"
for file in "$TUMBLIN_EXE" "$floor_exe" "$WINDOW_PROBE" "$SHUTDOWN_STAND_IN" "$linux_program"; do
    [[ -x "$file" || -f "$file" ]] || { echo "missing $file: build both presets first" >&2; exit 1; }
done
# shellcheck source=tests/wine/wine_desktop.sh
source "$root/tests/wine/wine_desktop.sh"
wine_desktop_start
wine_app_folder_ready
cp "$TUMBLIN_EXE" "$SCRATCH/app/"
cp "$floor_exe" "$SCRATCH/app/"
load_before=$(cut -d' ' -f1 /proc/loadavg)

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Launches COMMAND... from the folder DIRECTORY in the background; sets STARTED_MS to the
# milliseconds until the main window is viewable and STARTED_PID.
time_start() {
    local directory=$1 start
    shift
    start=$(now_ms)
    (cd "$directory" && exec "$@" >/dev/null 2>&1 </dev/null) &
    STARTED_PID=$!
    until xdotool search --onlyvisible --name '^Тумблин$' >/dev/null 2>&1; do
        sleep 0.003
        (($(now_ms) - start < 30000)) || { echo "no window" >&2; exit 1; }
    done
    STARTED_MS=$(($(now_ms) - start))
}

status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# One start of the Wine program EXE, whose main window is of the class CLASS: "START_MS
# WORKING_SET PEAK_WORKING_SET VMRSS VMHWM" (milliseconds, KiB). Closed afterwards.
wine_start() {
    local exe=$1 class=$2 pid working_set peak_working_set line
    time_start "$SCRATCH/app" "$TUMBLIN_WINE64" "$exe"
    pid=$STARTED_PID
    sleep 2
    read -r working_set peak_working_set < <(probe memory "$exe")
    line="$STARTED_MS $working_set $peak_working_set $(status_kib "$pid" VmRSS) $(status_kib "$pid" VmHWM)"
    probe send "$(probe windows | awk -v class="$class" '$2 == class { print $1; exit }')" 16 0 0 \
        >/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$line"
}

# One start of the Linux program on the same display, the Wine desktop's window below it; no
# bus to reach: "START_MS VMRSS VMHWM".
linux_start() {
    local pid line
    time_start "$SCRATCH" env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=xcb "$linux_program"
    pid=$STARTED_PID
    sleep 2
    line="$STARTED_MS $(status_kib "$pid" VmRSS) $(status_kib "$pid" VmHWM)"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$line"
}

# Once each unmeasured, so that every file the three read is in the page cache for all.
wine_start tumblin.exe TumblinMainWindow >/dev/null
wine_start floor_window.exe TumblinFloorWindow >/dev/null
linux_start >/dev/null

windows_rows=()
floor_rows=()
linux_rows=()
for ((i = 0; i < starts; i++)); do
    windows_rows+=("$(wine_start tumblin.exe TumblinMainWindow)")
    floor_rows+=("$(wine_start floor_window.exe TumblinFloorWindow)")
    linux_rows+=("$(linux_start)")
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { local n=$1; shift; printf '%s\n' "$@" | awk -v n="$n" '{ print $n }' | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
exe_start=$(column 1 "${windows_rows[@]}")
exe_set=$(column 2 "${windows_rows[@]}")
floor_start=$(column 1 "${floor_rows[@]}")
floor_set=$(column 2 "${floor_rows[@]}")
echo "starts: $starts of each (medians), alternating; load average $load_before before," \
    "$load_after after, $(nproc) CPUs"
echo "tumblin.exe under Wine: start $exe_start ms;" \
    "working set $exe_set KiB (peak $(column 3 "${windows_rows[@]}") KiB);" \
    "Linux-side resident $(column 4 "${windows_rows[@]}") KiB (peak $(column 5 "${windows_rows[@]}") KiB)"
echo "floor under Wine: start $floor_start ms;" \
    "working set $floor_set KiB (peak $(column 3 "${floor_rows[@]}") KiB);" \
    "Linux-side resident $(column 4 "${floor_rows[@]}") KiB (peak $(column 5 "${floor_rows[@]}") KiB)"
echo "tumblin.exe / floor: start $(ratio "$exe_start" "$floor_start"), working set" \
    "$(ratio "$exe_set" "$floor_set") (goals: at most 1.1 each)"
echo "tumblin (Linux, Qt): start $(column 1 "${linux_rows[@]}") ms;" \
    "resident $(column 2 "${linux_rows[@]}") KiB (peak $(column 3 "${linux_rows[@]}") KiB)"

# Every start's figures, for bench/desktop/desktop_bench.py.
if [[ -n "$json" ]]; then
    rows_json() {
        local first=1 row
        printf '['
        for row in "$@"; do
            ((first)) || printf ', '
            first=0
            printf '[%s]' "${row// /, }"
        done
        printf ']'
    }
    {
        printf '{"starts": %s, "load_before": %s, "load_after": %s,\n' "$starts" "$load_before" \
            "$load_after"
        printf ' "wine_columns": ["start_ms", "working_set_kib", "peak_working_set_kib",'
        printf ' "vm_rss_kib", "vm_hwm_kib"],\n'
        printf ' "linux_columns": ["start_ms", "vm_rss_kib", "vm_hwm_kib"],\n'
        printf ' "tumblin_exe": %s,\n' "$(rows_json "${windows_rows[@]}")"
        printf ' "floor": %s,\n' "$(rows_json "${floor_rows[@]}")"
        printf ' "linux": %s}\n' "$(rows_json "${linux_rows[@]}")"
    } >"$json"
fi
