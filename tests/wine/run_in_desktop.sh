#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run_in_desktop.sh PROGRAM [ARGUMENT...]: runs a Windows test program in a Wine desktop of its
# own (tests/wine/wine_desktop.sh), for tests that need real windows; its status is the
# program's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/wine/wine_desktop.sh
source "$here/wine_desktop.sh"
# Listing the tests needs no desktop.
if [[ " $* " == *" --gtest_list_tests "* ]]; then
    exec env WINEPREFIX="$TUMBLIN_WINE_PREFIX" WINEDEBUG=-all "$TUMBLIN_WINE64" "$@"
fi
wine_desktop_start
status=0
"$TUMBLIN_WINE64" "$@" || status=$?
exit "$status"
