#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: built by CPack from BUILD_DIR, clean for lintian,
# depending on what the program needs, installed by dpkg into a scratch root (with its own dpkg
# database, so that the machine's is never touched), started from there on a virtual display,
# and removed again without a trace.
#   package_test.sh BUILD_DIR
source "$(dirname "$0")/session.sh"

build_dir=${1:?build folder}
desktop_prepare
work=$DESKTOP_DIR/package
mkdir -p "$work"

(cd "$build_dir" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
package=$(echo "$work"/tumblin_*.deb)
[[ -f "$package" ]] || fail "cpack made no package"

lintian --fail-on error,warning "$package" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"

# The linked libraries come from dpkg-shlibdeps; the platform plugins are loaded, not linked.
depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6widgets6 libqt6gui6 libdbus-1-3 libc6 qt6-qpa-plugins; do
    [[ ",$depends" == *[,\ ]"$needed"[\ ,]* || ",$depends" == *[,\ ]"$needed" ]] ||
        fail "the package does not depend on $needed: $depends"
done
# Qt's private interface (the switch's role) holds only for the Qt version built against.
qt_version=$(dpkg-query -W -f='${Version}' libqt6core6 | sed 's/[+-].*//')
[[ "$depends" == *"qt6-base-abi (= $qt_version)"* ]] ||
    fail "the package does not depend on Qt $qt_version's private interface: $depends"
recommends=$(dpkg-deb -f "$package" Recommends)
[[ ",$recommends," == *[,\ ]qt6-wayland,* ]] ||
    fail "the package does not recommend Qt's Wayland plugin: $recommends"
# Every dependency is a Debian package that this machine has, so it installs here as it would
# for a user.
IFS=, read -ra alternatives <<<"$depends"
for alternative in "${alternatives[@]}"; do
    name=$(awk '{print $1}' <<<"$alternative")
    # A virtual package (qt6-base-abi) is one that an installed package provides.
    dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null | grep -qx installed ||
        dpkg-query -W -f='${db:Status-Status} ${Provides}\n' |
        awk -v name="$name" '$1 == "installed" { for (i = 2; i <= NF; i++) { p = $i;
            sub(/,$/, "", p); if (p == name) found = 1 } } END { exit !found }' ||
        fail "dependency $name is not a package installed here"
done

expected_files=(
    ./usr/bin/tumblin
    ./usr/share/applications/io.github.tumblin.Tumblin.desktop
    ./usr/share/metainfo/io.github.tumblin.Tumblin.metainfo.xml
    ./usr/share/doc/tumblin/changelog.Debian.gz
    ./usr/share/doc/tumblin/copyright
    ./usr/share/man/man1/tumblin.1.gz
    ./usr/share/man/ru/man1/tumblin.1.gz
)
contents=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $6}')
for file in "${expected_files[@]}"; do
    grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
grep -q '^\./usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/tumblin\.png$' <<<"$contents" ||
    fail "the package has no launcher icon"
# Nothing of the tests or benchmarks goes with it.
printf '%s\n' "${expected_files[@]}" >"$work/expected_files"
unexpected=$(grep -v '^\./usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/tumblin\.png$' <<<"$contents" |
    grep -vxF -f "$work/expected_files" || true)
[[ -z "$unexpected" ]] || fail "the package holds files it should not: $unexpected"

# Both manual pages render without a complaint.
for page in man1/tumblin.1.gz ru/man1/tumblin.1.gz; do
    dpkg-deb --fsys-tarfile "$package" | tar -xO "./usr/share/man/$page" | gunzip |
        LC_ALL=C.UTF-8 groff -man -Tutf8 -K utf8 -ww -z 2>"$work/groff.log" ||
        fail "the manual page $page does not render"
    [[ ! -s "$work/groff.log" ]] || fail "the manual page $page: $(cat "$work/groff.log")"
done

# A scratch root with an empty dpkg database of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
scratch_dpkg() {
    # The dependencies are the machine's (checked above); the scratch database knows none.
    dpkg --root="$root" --force-depends --force-not-root --log=/dev/null "$@"
}
scratch_dpkg -i "$package" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
[[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' tumblin)" == \
    installed ]] || fail "dpkg does not list the package as installed"

desktop_start
TUMBLIN=$root/usr/bin/tumblin
app_start
[[ "$(xdotool getwindowname "$APP_WINDOW")" == "Тумблин" ]] || fail "the installed program's window"
activate "$APP_WINDOW"
xdotool key alt+F4
wait_until 10 process_ended "$APP_PID" || fail "the installed program did not end on Alt+F4"

scratch_dpkg --purge tumblin >>"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' \
    -not -path ./var/lib -not -path ./var)
[[ -z "$left" ]] || fail "removing the package left: $left"
! ls "$root/var/lib/dpkg/info/tumblin".* >/dev/null 2>&1 || fail "dpkg kept the package's records"
echo "PASS: package $(basename "$package")"
