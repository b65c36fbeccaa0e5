#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scratch_run.sh ROOT FILE... -- PROGRAM [ARGUMENT...]: runs the Windows program PROGRAM under
# Wine (tests/wine/run.sh) from a fresh folder under ROOT, with a copy of each FILE beside it,
# so that the programs it starts by name are found there first; the folder is also its current
# directory, the next place where Windows looks for them. The folder goes afterwards.
#
# With TUMBLIN_PRIVATE_PREFIX=1 the program runs in a copy of the template prefix of its own
# (wine_private_prefix), for a test that changes what Wine keeps in the prefix: a locale of its
# own, for one, makes Wine rewrite the user's regional settings in the registry, which the
# tests running beside it in the shared prefix would read. A locale that LC_ALL names and the
# machine lacks is compiled for it (wine_locale_ready).
set -euo pipefail
root=$1
shift
files=()
while (($# > 0)) && [[ "$1" != -- ]]; do
    files+=("$1")
    shift
done
(($# >= 2)) || { echo "usage: scratch_run.sh ROOT FILE... -- PROGRAM [ARGUMENT...]" >&2; exit 2; }
shift
program=$1
shift

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$root"
folder=$(mktemp -d "$root/scratch.XXXXXX")
prefix=""
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    if [[ -n "$prefix" ]]; then
        env WINEPREFIX="$prefix" "$TUMBLIN_WINESERVER" --kill >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}
trap cleanup EXIT
cp "$program" "${files[@]}" "$folder/"
status=0
if [[ "${TUMBLIN_PRIVATE_PREFIX:-}" == 1 ]]; then
    source "$here/wine_prefix.sh"
    : "${TUMBLIN_WINE64:?}" "${TUMBLIN_WINESERVER:?}" "${TUMBLIN_WINE_PREFIX:?}"
    prefix=$(wine_private_prefix "$TUMBLIN_WINE_PREFIX" "$folder")
    (
        cd "$folder"
        export LC_ALL=${LC_ALL:-C.UTF-8}
        wine_locale_ready "$folder/locales"
        exec env WINEPREFIX="$prefix" "${wine_environment[@]}" "$TUMBLIN_WINE64" \
            "$folder/$(basename "$program")" "$@"
    ) || status=$?
else
    (cd "$folder" && exec bash "$here/run.sh" "$folder/$(basename "$program")" "$@") || status=$?
fi
exit "$status"
