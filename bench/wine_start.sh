#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's start and memory under Wine against the Linux program, in one run:
#   bench/wine_start.sh [STARTS]     (5 starts of each by default, alternating)
# Needs the default build (build/tumblin) and the Windows build (build-windows). Each start is
# timed from the launch to the window "Тумблин" being viewable on the X display, polled every few
# milliseconds with xdotool (good to about 5 ms); 2 s later the memory is read: for tumblin.exe
# its working set as Windows counts it (window_probe) and the Wine process's resident memory as
# Linux counts it, for the Linux program its resident memory (VmRSS and the peak VmHWM). The Wine
# program runs in a warm Wine (server and desktop already up), as a user's second start would.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
starts=${1:-5}
export TUMBLIN_EXE="$root/build-windows/win32/tumblin.exe"
export WINDOW_PROBE="$root/build-windows/tests/wine/window_probe.exe"
export SHUTDOWN_STAND_IN="$root/build-windows/platform/windows/tests/shutdown.exe"
export TUMBLIN_WINE_PREFIX="$root/build-windows/wine/prefix"
linux_program="$root/build/tumblin"
for file in "$TUMBLIN_EXE" "$WINDOW_PROBE" "$SHUTDOWN_STAND_IN" "$linux_program"; do
    [[ -x "$file" || -f "$file" ]] || { echo "missing $file: build both presets first" >&2; exit 1; }
done
# shellcheck source=tests/wine/wine_desktop.sh
source "$root/tests/wine/wine_desktop.sh"
wine_desktop_start
wine_app_folder_ready
cp "$TUMBLIN_EXE" "$SCRATCH/app/"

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

windows_rows=()
linux_rows=()
for ((i = 0; i < starts; i++)); do
    time_start "$SCRATCH/app" "$TUMBLIN_WINE64" tumblin.exe
    pid=$STARTED_PID
    sleep 2
    read -r working_set peak_working_set < <(probe memory tumblin.exe)
    windows_rows+=("$STARTED_MS $working_set $peak_working_set $(status_kib "$pid" VmRSS) $(status_kib "$pid" VmHWM)")
    probe send "$(probe windows | awk '$2 == "TumblinMainWindow" { print $1; exit }')" 16 0 0 \
        >/dev/null || true
    wait "$pid" 2>/dev/null || true

    # The Linux program on the same display, the Wine desktop's window below it; no bus to reach.
    time_start "$SCRATCH" env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=xcb "$linux_program"
    pid=$STARTED_PID
    sleep 2
    linux_rows+=("$STARTED_MS $(status_kib "$pid" VmRSS) $(status_kib "$pid" VmHWM)")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column() { local n=$1; shift; printf '%s\n' "$@" | awk -v n="$n" '{ print $n }' | median; }
echo "starts: $starts of each (medians)"
echo "tumblin.exe under Wine: start $(column 1 "${windows_rows[@]}") ms;" \
    "working set $(column 2 "${windows_rows[@]}") KiB (peak $(column 3 "${windows_rows[@]}") KiB);" \
    "Linux-side resident $(column 4 "${windows_rows[@]}") KiB (peak $(column 5 "${windows_rows[@]}") KiB)"
echo "tumblin (Linux, Qt): start $(column 1 "${linux_rows[@]}") ms;" \
    "resident $(column 2 "${linux_rows[@]}") KiB (peak $(column 3 "${linux_rows[@]}") KiB)"
