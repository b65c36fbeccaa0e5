# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Wine prefixes for the Windows build's tests, sourced by tests/wine/run.sh and by the tests that
# need a prefix of their own. Needs TUMBLIN_WINE64 (the loader) and TUMBLIN_WINESERVER.
#
# One template prefix is made per ctest run, on first use, and every test program runs in it; a
# test that changes the prefix, or runs a desktop beside others, takes a copy of its own
# (wine_private_prefix). A prefix's Wine server is started persistent, together with a warm-up
# process that starts Wine's own services, both with their output away from the caller's: the
# services outlive the process that starts them and would otherwise hold ctest's pipes open, so
# that ctest waits for them.

# What every Wine process of the tests runs with: no Mono or Gecko installer (their dialogs
# would wait for a click), no menu builder writing launchers into the home directory, and quiet
# unless WINEDEBUG says otherwise.
wine_environment=(
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    WINEDEBUG="${WINEDEBUG:--all}"
)

# wine_in PREFIX COMMAND...: runs COMMAND with Wine's environment for PREFIX.
wine_in() {
    local prefix=$1
    shift
    env WINEPREFIX="$prefix" "${wine_environment[@]}" "$@"
}

# wine_prefix_build PREFIX LOG: makes a fresh prefix with the tests' settings, logging to LOG.
wine_prefix_build() {
    local prefix=$1 log=$2
    # The same prefix whatever the caller's locale and zone.
    local LC_ALL=C.UTF-8 TZ=UTC
    export LC_ALL TZ
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    {
        wine_in "$prefix" "$TUMBLIN_WINE64" wineboot --init
        # A crash prints its backtrace and ends the process instead of opening a dialog.
        wine_in "$prefix" "$TUMBLIN_WINE64" reg add 'HKCU\Software\Wine\WineDbg' \
            /v ShowCrashDialog /t REG_DWORD /d 0 /f
        # The same overrides for a process started without the environment above.
        local dll
        for dll in mscoree mshtml winemenubuilder.exe; do
            wine_in "$prefix" "$TUMBLIN_WINE64" reg add 'HKCU\Software\Wine\DllOverrides' \
                /v "$dll" /t REG_SZ /d '' /f
        done
        # The registry reaches its files when the server ends.
        wine_in "$prefix" "$TUMBLIN_WINESERVER" --wait
    } </dev/null >>"$log" 2>&1
    # No test may start Wine's own shutdown command: where a test's stand-in is not found first,
    # nothing is found at all.
    rm -f "$prefix/drive_c/windows/system32/shutdown.exe" "$prefix/drive_c/windows/syswow64/shutdown.exe"
    [[ -f "$prefix/system.reg" && ! -e "$prefix/drive_c/windows/system32/shutdown.exe" ]] || {
        echo "wine_prefix: could not make the prefix $prefix (see $log)" >&2
        return 1
    }
}

# The ctest that runs this test: its process id and start time (together they name one run);
# nothing outside ctest.
wine_test_run() {
    local pid=$$ name
    while ((pid > 1)); do
        read -r name </proc/"$pid"/comm || return 0
        if [[ "$name" == ctest ]]; then
            # The 22nd field of stat is the start time; the name before it may hold blanks.
            local stat
            stat=$(</proc/"$pid"/stat)
            stat=${stat##*) }
            read -ra fields <<<"$stat"
            echo "$pid ${fields[19]}"
            return 0
        fi
        pid=$(awk '/^PPid:/ { print $2 }' /proc/"$pid"/status) || return 0
    done
}

# wine_server_start PREFIX OWNER [MARK VALUE]: starts PREFIX's server, persistent, if none runs
# for it, then warms it up and has it ended once the process OWNER has ended (but not where the
# file MARK no longer holds VALUE: the prefix then belongs to a later run). Quiet; does nothing
# when the server already runs.
wine_server_start() {
    local prefix=$1 owner=$2 mark=${3:-} value=${4:-}
    # Status 0: a server was started here; anything else: one runs already.
    wine_in "$prefix" "$TUMBLIN_WINESERVER" --persistent </dev/null >/dev/null 2>&1 || return 0
    wine_in "$prefix" "$TUMBLIN_WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
    # The watch is detached from the caller's terminal and pipes.
    # shellcheck disable=SC2016 # the watch's own arguments
    setsid bash -c '
        owner=$1 prefix=$2 server=$3 mark=$4 value=$5
        while kill -0 "$owner" 2>/dev/null; do sleep 1; done
        exec 9>"$prefix.lock"
        flock 9
        if [[ -z "$mark" || "$(cat "$mark" 2>/dev/null)" == "$value" ]]; then
            env WINEPREFIX="$prefix" "$server" --kill
        fi' wine-prefix-watch "$owner" "$prefix" "$TUMBLIN_WINESERVER" "$mark" "$value" \
        </dev/null >/dev/null 2>&1 &
}

# wine_template_ready PREFIX: makes the template prefix if this test run has none yet and starts
# its server; one caller at a time, the others wait. Each ctest run makes its own, so that no
# run sees what an earlier one left; outside ctest the last one is used.
wine_template_ready() {
    local prefix=$1
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        local run owner made=""
        run=$(wine_test_run)
        # The watch ends the server with the ctest run, or with the caller outside one.
        owner=${run%% *}
        owner=${owner:-$PPID}
        [[ -e "$prefix/.tumblin-template" ]] && made=$(<"$prefix/.tumblin-template")
        if [[ ! -e "$prefix/.tumblin-template" || (-n "$run" && "$made" != "$run") ]]; then
            # What is left of the earlier run's server ends first.
            if [[ -d "$prefix" ]]; then
                wine_in "$prefix" "$TUMBLIN_WINESERVER" --kill >/dev/null 2>&1 || true
            fi
            : >"$prefix.log"
            wine_prefix_build "$prefix" "$prefix.log" 9>&- || exit 1
            echo "$run" >"$prefix/.tumblin-template"
        fi
        wine_server_start "$prefix" "$owner" "$prefix/.tumblin-template" "$run" 9>&-
    ) 9>"$prefix.lock"
}

# wine_private_prefix TEMPLATE DIRECTORY: a copy of the template prefix at DIRECTORY/prefix, for
# this test alone, with its own server, which ends with the calling shell. Prints its path.
wine_private_prefix() {
    local template=$1 directory=$2
    wine_template_ready "$template"
    local prefix=$directory/prefix
    rm -rf "$prefix"
    cp -a "$template" "$prefix"
    rm -f "$prefix/.tumblin-template"
    wine_server_start "$prefix" "$$"
    echo "$prefix"
}

# wine_locale_ready DIRECTORY: where LC_ALL names a UTF-8 locale that the C library lacks (a
# fresh Debian has none but C.UTF-8), compiles it from the "locales" package's sources into
# DIRECTORY and points LOCPATH there. Wine reads file names in the C library's character set of
# that locale: without the locale it would take them for ASCII and garble every name beyond it,
# while the locale's name alone still gives Windows programs its code pages.
wine_locale_ready() {
    local directory=$1 name=${LC_ALL:-}
    [[ "$name" == *_*.UTF-8 ]] || return 0
    [[ "$(LC_ALL=$name locale charmap 2>/dev/null)" != UTF-8 ]] || return 0
    mkdir -p "$directory"
    # Warnings (categories copied from other sources) give status 1 but a usable locale.
    localedef --force --inputfile "${name%.UTF-8}" --charmap UTF-8 "$directory/$name" \
        >/dev/null 2>&1 || true
    [[ -e "$directory/$name/LC_CTYPE" ]] || {
        echo "wine_prefix: cannot compile the locale $name (scripts/setup installs \"locales\")" >&2
        return 1
    }
    export LOCPATH=$directory
    # Assigned again, so that this shell too takes the locale now.
    LC_ALL=$name
    [[ "$(locale charmap 2>/dev/null)" == UTF-8 ]] || {
        echo "wine_prefix: the compiled locale $name does not take effect" >&2
        return 1
    }
}
