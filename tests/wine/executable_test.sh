#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# executable_test.sh EMULATOR OBJDUMP PREFIX PROGRAM SUBSYSTEM: checks that the Windows program
# PROGRAM stands alone, needing no DLL but the system's own (each one it imports is in the
# system folder of the Wine prefix PREFIX, which EMULATOR makes, and none is a MinGW runtime),
# and that it is of SUBSYSTEM: "gui" (no console window) or "console".
set -euo pipefail
emulator=$1 objdump=$2 prefix=$3 program=$4 subsystem=$5
"$emulator" cmd /c exit >/dev/null 2>&1 || { echo "FAIL: Wine does not run"; exit 1; }

headers=$("$objdump" -p "$program")
case $subsystem in
gui) wanted='(Windows GUI)' ;;
console) wanted='(Windows CUI)' ;;
*) echo "executable_test.sh: SUBSYSTEM is gui or console, not $subsystem" >&2; exit 2 ;;
esac
grep -qF "$wanted" <<<"$(grep '^Subsystem' <<<"$headers")" || {
    echo "FAIL: $program is not a $subsystem program: $(grep '^Subsystem' <<<"$headers")"
    exit 1
}

mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
((${#dlls[@]} > 0)) || { echo "FAIL: no imports read from $program"; exit 1; }
system=$prefix/drive_c/windows/system32
[[ -d "$system" ]] || { echo "FAIL: no system folder at $system"; exit 1; }
failed=0
for dll in "${dlls[@]}"; do
    case ${dll,,} in
    libstdc++*|libgcc*|libwinpthread*|libssp*)
        echo "FAIL: $program needs the MinGW runtime $dll beside it"
        failed=1
        continue ;;
    esac
    if [[ -z "$(find "$system" -maxdepth 1 -iname "$dll" -print -quit)" ]]; then
        echo "FAIL: $program needs $dll, which Windows does not bring"
        failed=1
    fi
done
echo "$program: $subsystem, imports ${dlls[*]}"
exit "$failed"
