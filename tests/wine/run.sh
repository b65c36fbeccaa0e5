#!/usr/bin/env bash
# Runs one Windows program under Wine: run.sh PROGRAM [ARGUMENT...]
set -euo pipefail
exec env WINEPREFIX="$TUMBLIN_WINE_PREFIX" WINEDEBUG="${WINEDEBUG:--all}" "$TUMBLIN_WINE64" "$@"
