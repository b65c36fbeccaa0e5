#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer in Wine's virtual desktop (tests/wine/wine_desktop.sh), a prefix of the
# test's own: installer_test.sh install_upgrade_remove.
#   installed silently, tumblin.exe is in Program Files\Tumblin, the same file as the build's,
#   with the licence and the third-party notices beside it;
#   the installed programs' list has one entry with its name, version, publisher and icon;
#   the Start menu's shortcut points at the installed program and starts it (its window shows);
#   the later version replaces it in place (still one entry, the later version's), and the
#   earlier one's installer then refuses to go back;
#   removed silently, no file and no registry entry of the program is left.
# Needs TUMBLIN_MSI and TUMBLIN_MSI_NEXT (the same installer, a higher version), their versions
# in TUMBLIN_MSI_VERSION and TUMBLIN_MSI_NEXT_VERSION, and what wine_desktop.sh needs.
set -euo pipefail
# shellcheck source=tests/wine/wine_desktop.sh
source "$(dirname "$0")/../../../tests/wine/wine_desktop.sh"
: "${TUMBLIN_EXE:?}" "${TUMBLIN_MSI:?}" "${TUMBLIN_MSI_NEXT:?}"
: "${TUMBLIN_MSI_VERSION:?}" "${TUMBLIN_MSI_NEXT_VERSION:?}"

readonly uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
readonly upgrade_code='{4D54FD61-B84C-480E-BFBA-2A37E5CC3C1C}'

wine_run() {
    "$TUMBLIN_WINE64" "$@" </dev/null 2>/dev/null | tr -d '\r'
}

# The product code an installer file declares.
product_code() {
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }'
}

# The Windows installer's registry form of a GUID: each part written backwards, the last two by
# pairs of digits, without braces or dashes.
packed_guid() {
    local hex=${1//[\{\}-]/} result="" i
    result+=$(rev <<<"${hex:0:8}")$(rev <<<"${hex:8:4}")$(rev <<<"${hex:12:4}")
    for ((i = 16; i < 32; i += 2)); do
        result+=${hex:i+1:1}${hex:i:1}
    done
    echo "$result"
}

# msiexec ARGUMENT...: runs Windows Installer silently; fails the test when it fails twice. Under
# load, Wine's installer service of the previous run may still hold the installer's lock for a
# moment, and a run started then ends with 1 at once without touching anything; a second run a
# few seconds later does the work, or fails as the first did.
msiexec() {
    local status=0 attempt
    for attempt in 1 2; do
        status=0
        "$TUMBLIN_WINE64" msiexec "$@" /qn </dev/null >>"$SCRATCH/msiexec.log" 2>&1 || status=$?
        ((status == 0)) && return 0
        ((attempt == 2)) || { echo "note: msiexec $* ended with $status; run again" && sleep 5; }
    done
    fail "msiexec $* ended with $status"
}

# The whole registry as text, lower case, one line per key or value.
registry() {
    rm -f "$SCRATCH/registry.reg"
    "$TUMBLIN_WINE64" regedit /e 'C:\registry.reg' </dev/null >/dev/null 2>&1 || true
    iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/registry.reg" | tr -d '\r' | tr '[:upper:]' '[:lower:]'
    rm -f "$WINEPREFIX/drive_c/registry.reg"
}

# The registry's lines that name the program or its installer codes.
our_registry_lines() {
    local pattern code
    pattern="tumblin|${upgrade_code:1:36}|$(packed_guid "$upgrade_code")"
    for code in "$@"; do
        pattern+="|${code:1:36}|$(packed_guid "$code")"
    done
    registry | grep -E "${pattern,,}" || true
}

# The installed programs' lines ("{code}|||name") that name Tumblin.
listed() {
    wine_run uninstaller --list | grep -F '|||Tumblin' || true
}

# The value NAME of the uninstall entry of product CODE; empty where there is none.
entry_value() {
    { wine_run reg query "$uninstall_key\\$1" /v "$2" || true; } |
        awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; exit }'
}

# The installed programs' list holds exactly one entry of ours, that of product CODE at VERSION,
# with the publisher and the program's icon.
check_entry() {
    local code=$1 version=$2
    [[ "$(listed)" == "$code|||Tumblin" ]] ||
        fail "the installed programs are not the one entry $code: $(listed | paste -sd " ")"
    local name value
    for name in DisplayName:Tumblin DisplayVersion:"$version" Publisher:'tumblin developers'; do
        value=$(entry_value "$code" "${name%%:*}")
        [[ "$value" == "${name#*:}" ]] || fail "the entry's ${name%%:*} is \"$value\", not \"${name#*:}\""
    done
    # The icon is the program's file (its icon resource), where the entry says.
    value=$(entry_value "$code" DisplayIcon)
    [[ -n "$value" ]] || fail "the entry has no icon"
    local icon
    icon=$(winepath -u "$value" 2>/dev/null) || fail "the entry's icon $value is no path"
    cmp -s "$icon" "$TUMBLIN_EXE" || fail "the entry's icon $value is not the program's"
}

# The Start menu's shortcuts named Tumblin, for every user or this one (Wine's installer puts a
# per-machine program's shortcuts in the user's menu).
shortcuts() {
    find "$WINEPREFIX/drive_c" -ipath '*/Start Menu/Programs/*' -iname 'tumblin*.lnk'
}

# Every file and folder of the prefix's drive C:, but the temporary files' folders and the
# Windows installer's own cache folder (which every Windows has; its contents count).
drive_c_files() {
    (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o ! -path ./windows/Installer -print | sort)
}

# The processes of the installed program in this test's prefix (not in another test's).
installed_program_pids() {
    local pid
    for pid in $(pgrep -f -i 'c:.program files.tumblin.tumblin[.]exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
    return 0
}

installed_program_gone() {
    [[ -z "$(installed_program_pids)" ]]
}

# Starts the program as the Start menu does, from the shortcut SHORTCUT, and waits for its main
# window. Started again where Wine lost the process before it showed a window (as
# wine_program_start does).
start_from_shortcut() {
    local attempt i
    for ((attempt = 0; attempt < 3; attempt++)); do
        "$TUMBLIN_WINE64" start "$(winepath -w "$1" 2>/dev/null)" \
            </dev/null >>"$SCRATCH/program.log" 2>&1
        for ((i = 0; i < 300; i++)); do
            main_window_line >/dev/null 2>&1 && return 0
            sleep 0.1
        done
    done
    fail "waited in vain for the window of the program started from its shortcut"
}

case_install_upgrade_remove() {
    wine_desktop_start
    local installed_exe="$WINEPREFIX/drive_c/Program Files/Tumblin/tumblin.exe"
    local first next left
    first=$(product_code "$TUMBLIN_MSI")
    next=$(product_code "$TUMBLIN_MSI_NEXT")
    [[ "$first" == \{*\} && "$next" == \{*\} && "$first" != "$next" ]] ||
        fail "the installers' product codes are not two codes: $first $next"
    local before files_before
    before=$(our_registry_lines "$first" "$next")
    files_before=$(drive_c_files)

    msiexec /i "$(winepath -w "$TUMBLIN_MSI" 2>/dev/null)"
    cmp -s "$installed_exe" "$TUMBLIN_EXE" || fail "no tumblin.exe of the build in Program Files\\Tumblin"
    local beside
    for beside in COPYING.txt THIRD-PARTY-NOTICES.txt; do
        cmp -s "${installed_exe%/*}/$beside" "${TUMBLIN_EXE%/*}/$beside" ||
            fail "no $beside of the build beside the installed program"
    done
    check_entry "$first" "$TUMBLIN_MSI_VERSION"
    # The registry's export sees what the installer wrote (or its emptiness at the end would
    # prove nothing).
    [[ -n "$(comm -13 <(sort <<<"$before") <(our_registry_lines "$first" "$next" | sort))" ]] ||
        fail "the registry's export shows nothing of the installed program"

    # The shortcut: one, with the installed program as its target and its icon; it starts it.
    local shortcut
    [[ "$(shortcuts | wc -l)" == 1 ]] || fail "not one shortcut in the Start menu: $(shortcuts)"
    shortcut=$(shortcuts)
    local texts
    texts=$({ strings -a "$shortcut"; strings -a -el "$shortcut"; } | tr '[:upper:]' '[:lower:]')
    grep -qF 'c:\program files\tumblin\tumblin.exe' <<<"$texts" ||
        fail "the shortcut does not point at the installed program: $texts"
    grep -qE '\\installer\\\{[-0-9a-f]+\}\\tumblin\.exe' <<<"$texts" ||
        fail "the shortcut has not the program's icon: $texts"
    start_from_shortcut "$shortcut"
    installed_program_gone && fail "no process of the installed program runs: $(pgrep -a -i -f tumblin)"
    local window
    window=$(main_window_line | awk '{ print $1 }')
    probe send "$window" 16 0 0 >/dev/null # WM_CLOSE
    wait_for "the program to end" installed_program_gone

    # The later version replaces the first in place.
    msiexec /i "$(winepath -w "$TUMBLIN_MSI_NEXT" 2>/dev/null)"
    check_entry "$next" "$TUMBLIN_MSI_NEXT_VERSION"
    ! "$TUMBLIN_WINE64" reg query "$uninstall_key\\$first" </dev/null >/dev/null 2>&1 ||
        fail "the first version's entry is left"
    cmp -s "$installed_exe" "$TUMBLIN_EXE" || fail "no tumblin.exe after the upgrade"
    [[ "$(shortcuts | wc -l)" == 1 ]] || fail "not one shortcut after the upgrade: $(shortcuts)"
    # The earlier version's installer refuses to go back over the later one, and leaves it.
    ! "$TUMBLIN_WINE64" msiexec /i "$(winepath -w "$TUMBLIN_MSI" 2>/dev/null)" /qn \
        </dev/null >>"$SCRATCH/msiexec.log" 2>&1 || fail "the earlier version installed over the later one"
    check_entry "$next" "$TUMBLIN_MSI_NEXT_VERSION"
    cmp -s "$installed_exe" "$TUMBLIN_EXE" || fail "no tumblin.exe after the refused downgrade"

    # Removed: no file or registry entry of ours is left.
    msiexec /x "$next"
    [[ -z "$(listed)" ]] || fail "still in the installed programs: $(listed)"
    [[ ! -e "$WINEPREFIX/drive_c/Program Files/Tumblin" ]] || fail "Program Files\\Tumblin is left"
    [[ -z "$(shortcuts)" ]] || fail "shortcuts are left: $(shortcuts)"
    left=$(comm -13 <(echo "$files_before") <(drive_c_files))
    [[ -z "$left" ]] || fail "files are left: $left"
    left=$(comm -13 <(sort <<<"$before") <(our_registry_lines "$first" "$next" | sort))
    [[ -z "$left" ]] || fail "registry entries are left: $left"
}

"case_$1"
