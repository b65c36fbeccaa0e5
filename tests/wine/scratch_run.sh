#!/usr/bin/env bash
# scratch_run.sh ROOT FILE... -- PROGRAM [ARGUMENT...]: runs the Windows program PROGRAM under
# Wine (tests/wine/run.sh) from a fresh folder under ROOT, with a copy of each FILE beside it,
# so that the programs it starts by name are found there first; the folder is also its current
# directory, the next place where Windows looks for them. The folder goes afterwards.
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

mkdir -p "$root"
folder=$(mktemp -d "$root/scratch.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$program" "${files[@]}" "$folder/"
run=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/run.sh
cd "$folder"
status=0
bash "$run" "$folder/$(basename "$program")" "$@" || status=$?
cd /
exit "$status"
