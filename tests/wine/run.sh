#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Windows program of the build under Wine, in the test run's template prefix (made on
# first use): run.sh PROGRAM [ARGUMENT...]. The build's emulator for every test program.
# TUMBLIN_WINE64, TUMBLIN_WINESERVER and TUMBLIN_WINE_PREFIX say which Wine and which prefix.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
: "${TUMBLIN_WINE64:?}" "${TUMBLIN_WINESERVER:?}" "${TUMBLIN_WINE_PREFIX:?}"
wine_template_ready "$TUMBLIN_WINE_PREFIX"
# One locale for every program in the shared prefix, Wine's English one (code pages 1252 and
# 437): a program started in another would have Wine rewrite the regional settings it keeps in
# the prefix under the programs running beside it. A test of another locale takes a prefix of
# its own (scratch_run.sh).
export LC_ALL=C.UTF-8
exec env WINEPREFIX="$TUMBLIN_WINE_PREFIX" "${wine_environment[@]}" "$TUMBLIN_WINE64" "$@"
