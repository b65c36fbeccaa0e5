#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test_main_test.sh EMULATOR PROBE CASE STATUS: runs the probe's test Probe.CASE under Wine and
# checks how the process ended: STATUS "passes" (status 0 and GoogleTest's pass line) or "fails"
# (any status but 0 and no pass line).
set -euo pipefail
emulator=$1 probe=$2 case=$3 expected=$4

status=0
output=$("$emulator" "$probe" --gtest_filter="Probe.$case" 2>&1) || status=$?
# The C runtime writes its lines with CR LF.
output=${output//$'\r'/}
printf '%s\n' "$output"
echo "exit status: $status"
# The probe must have run the case, or a status says nothing about it.
grep -q "^\[ RUN      \] Probe\.$case\$" <<<"$output" || { echo "FAIL: Probe.$case did not run"; exit 1; }
passed=0
grep -q '^\[  PASSED  \] 1 test' <<<"$output" && passed=1
case $expected in
passes) ((status == 0 && passed == 1)) || { echo "FAIL: Probe.$case should pass"; exit 1; } ;;
fails) ((status != 0 && passed == 0)) || { echo "FAIL: Probe.$case should fail"; exit 1; } ;;
*) echo "test_main_test.sh: STATUS is passes or fails, not $expected" >&2; exit 2 ;;
esac
