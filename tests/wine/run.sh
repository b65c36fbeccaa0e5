#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, in the test run's template prefix (made on
# first use): run.sh PROGRAM [ARGUMENT...]. The build's emulator for every test program.
# TUMBLIN_WINE64, TUMBLIN_WINESERVER and TUMBLIN_WINE_PREFIX say which Wine and which prefix.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_prefix.sh"
: "${TUMBLIN_WINE64:?}" "${TUMBLIN_WINESERVER:?}" "${TUMBLIN_WINE_PREFIX:?}"
wine_template_ready "$TUMBLIN_WINE_PREFIX"
exec env WINEPREFIX="$TUMBLIN_WINE_PREFIX" "${wine_environment[@]}" "$TUMBLIN_WINE64" "$@"
