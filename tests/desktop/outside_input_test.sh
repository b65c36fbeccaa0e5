#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What reaches the real program from outside: the executable's file name and the texts put into
# the time fields.
#   outside_input_test.sh CASE
# CASE: names (odd file names give the title by the rules and never a crash) |
#       long_text (a thousand digits typed into a field) |
#       pasted_controls (control characters pasted into a field) |
#       arguments (command-line options, Qt's own among them, change nothing)
# The title shows as the error box's caption and the taskbar text (the main window's icon name).
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/armed_program.sh"


# window_title WINDOW [PROPERTY]: its _NET_WM_NAME (or another UTF-8 property) as bytes.
window_title() {
    local property=${2:-_NET_WM_NAME}
    xprop -id "$1" -notype 8u "$property" | sed -n "s/^$property = \"\\(.*\\)\"\$/\\1/p"
}

dismiss_other_window() {
    activate "$(other_window)"
    xdotool key Return
    wait_until 5 no_other_window || fail "the error box did not close"
}

# title_for_name NAME TITLE [BOX_CAPTION]: the program started under NAME shows TITLE as its
# taskbar text (the main window's icon name) and as the caption of the error box that arming
# with a failing hours text brings, or BOX_CAPTION there where Qt will not show TITLE.
title_for_name() {
    local name=$1 expected=$2 box_expected=${3-$2} path="$DESKTOP_DIR/names/$1"
    mkdir -p "$DESKTOP_DIR/names"
    ln "$TUMBLIN" "$path" 2>/dev/null || cp "$TUMBLIN" "$path"
    TUMBLIN="$path" app_start
    local icon_name
    icon_name=$(window_title "$APP_WINDOW" _NET_WM_ICON_NAME)
    [[ "$icon_name" == "$expected" ]] ||
        fail "$(printf %q "$name") gives the taskbar text $(printf %q "$icon_name"), not $(printf %q "$expected")"
    activate "$APP_WINDOW"
    xdotool type x
    local box title
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 10 other_window || fail "$(printf %q "$name"): no error box"
    box=$(other_window)
    title=$(window_title "$box")
    [[ "$title" == "$box_expected" ]] ||
        fail "$(printf %q "$name") gives the error box caption $(printf %q "$title"), not $(printf %q "$box_expected")"
    dismiss_other_window
    activate "$APP_WINDOW"
    xdotool key alt+F4
    wait_until 5 process_ended "$APP_PID" || fail "$(printf %q "$name"): did not end"
    local status=0
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "$(printf %q "$name"): exit status $status"
    echo "ok: $(printf %q "$name") -> $(printf %q "$title")"
}

case_names() {
    desktop_start
    local long_name="T" i
    for ((i = 1; i < 255; i++)); do long_name+=X; done
    local rest=${long_name:1}
    local long_title="T${rest,,}"
    title_for_name "AbcDef.Old.EXE" "Abcdef"
    title_for_name "TIMER" "Timer"
    title_for_name "a.b.c.d" "a"
    title_for_name "$long_name" "$long_title"
    title_for_name "ТУМБЛИН.exe" "Тумблин"
    title_for_name "ÄRGER" "Ärger"
    title_for_name "時計.bin" "時計"
    title_for_name "😀SMILE" "😀smile"
    # Bytes that are not UTF-8 are replacement characters.
    title_for_name $'\xff\xfeAB' $'\xef\xbf\xbd\xef\xbf\xbdab'
    # Nothing before the first dot: the title is empty, and so is the error box's caption.
    title_for_name "..." ""
    title_for_name ".Tumblin" ""
    title_for_name ".hidden" ""
}

# Puts TEXT on the clipboard, owned by xclip until it has served a few requests.
set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -i -loops 10 >/dev/null 2>&1 &
    desktop_pids+=($!)
    wait_until 5 sh -c 'xclip -selection clipboard -o >/dev/null 2>&1' || fail "xclip holds nothing"
}

# The text of the field that has the focus, through the clipboard.
focused_field_text() {
    xdotool key ctrl+a ctrl+c
    sleep 0.2
    xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null
    printf .
}

# expect_refused: flipping the switch with the fields as they are brings the conversion error in
# a box captioned with the application title, and leaves the alarm disarmed ("Включить"); the
# switch is flipped back off afterwards. The box's text cannot be read from outside: the core's
# tests check the message for each kind of text.
expect_refused() {
    local before box
    before=$(caption_red_columns)
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 10 other_window || fail "$1: no error box"
    box=$(other_window)
    [[ "$(window_title "$box")" == tumblin ]] || fail "$1: the error box is captioned $(window_title "$box")"
    dismiss_other_window
    kill -0 "$APP_PID" 2>/dev/null || fail "$1: the program has ended"
    [[ "$(caption_red_columns)" == "$before" ]] || fail "$1: the caption changed although arming failed"
    click "$APP_WINDOW" "$switch_x" "$switch_y"
}

case_long_text() {
    desktop_start
    app_start
    local nines
    nines=$(printf '9%.0s' {1..1000})
    activate "$APP_WINDOW"
    xdotool type --delay 2 "$nines"
    [[ "$(focused_field_text)" == "$nines." ]] || fail "the field does not hold the thousand nines"
    expect_refused "a thousand nines"
    # Leading zeros of any number do not count: five hundred of them before 7 and 30 arm.
    local zeros
    zeros=$(printf '0%.0s' {1..500})
    activate "$APP_WINDOW"
    xdotool key Tab
    xdotool type --delay 2 "${zeros}7"
    xdotool key Tab
    xdotool type "30"
    local before
    before=$(caption_red_columns)
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 5 caption_wider_than "$before" || fail "${zeros}7 and 30 did not arm"
    ! other_window || fail "an error box came up for ${zeros}7"
}

case_pasted_controls() {
    desktop_start
    app_start
    activate "$APP_WINDOW"
    local text held first=1
    for text in $'\x01' $'7\t' $'\t7' $'\e[A' $'1\x7f' $' \v5' $'\x1f' '１２' $'\u00a07'; do
        ((first)) || xdotool key Tab
        first=0
        set_clipboard "$text"
        xdotool key ctrl+v
        held=$(focused_field_text)
        held=${held%.}
        [[ "$held" == "$text" ]] || echo "note: $(printf %q "$text") pasted as $(printf %q "$held")"
        expect_refused "$(printf %q "$held")"
        echo "ok: $(printf %q "$held") refused"
    done
    # Blanks and a hexadecimal number pasted in are a number like typed ones: it arms.
    xdotool key Tab
    # shellcheck disable=SC2016 # the text itself, a dollar sign and all
    set_clipboard '   $17'
    xdotool key ctrl+v
    local before
    before=$(caption_red_columns)
    click "$APP_WINDOW" "$switch_x" "$switch_y"
    wait_until 5 caption_wider_than "$before" || fail "'   \$17' did not arm"
}

# What the desktop sees of the running program's window: caption, taskbar text, class, the
# frame's outer top-left corner and the client area's size.
window_facts() {
    echo "caption: $(window_title "$APP_WINDOW")"
    echo "taskbar text: $(window_title "$APP_WINDOW" _NET_WM_ICON_NAME)"
    xprop -id "$APP_WINDOW" WM_CLASS
    echo "frame corner: $(frame_corner "$APP_WINDOW")"
    echo "client area: $(client_size "$APP_WINDOW")"
}

# app_run_with ARGUMENT...: starts the program with these arguments, writes its window's facts to
# facts.txt and a picture of the switch's group box (no clock, no caret) to look.png, and closes it.
app_run_with() {
    APP_ARGS=("$@")
    app_start
    wait_until 10 caption_wider_than 20 || fail "$*: the window shows no caption"
    window_facts >"$DESKTOP_DIR/facts.txt"
    crop "$APP_WINDOW" "${engine_place_switchGroup[@]}" "$DESKTOP_DIR/look.png"
    activate "$APP_WINDOW"
    xdotool key alt+F4
    wait_until 5 process_ended "$APP_PID" || fail "$*: the program did not end"
    local status=0
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "$*: exit status $status"
}

# The program takes no arguments: started with Qt's own options or any others, it shows the same
# window as without them, on the display that DISPLAY names.
case_arguments() {
    desktop_start
    app_run_with
    local expected
    expected=$(cat "$DESKTOP_DIR/facts.txt")
    mv "$DESKTOP_DIR/look.png" "$DESKTOP_DIR/look_plain.png"
    [[ "$expected" == *"caption: Тумблин"* && "$expected" == *"frame corner: $engine_corner_text"* &&
        "$expected" == *"client area: $engine_client_text"* ]] || fail "without arguments: $expected"

    printf '* { background: yellow; color: blue; }\n' >"$DESKTOP_DIR/yellow.qss"
    local -a option_sets=(
        "-qwindowtitle Foo"
        "-qwindowgeometry 500x300+20+30"
        "-name Other"
        "-style fusion -reverse"
        "-stylesheet $DESKTOP_DIR/yellow.qss"
        "-platform offscreen"
        "-display :999 -geometry 200x200+5+5 -title Bar"
        "--help extra words 23 59"
    )
    local options
    for options in "${option_sets[@]}"; do
        # shellcheck disable=SC2086 # each set is split into its words on purpose
        app_run_with $options
        [[ "$(cat "$DESKTOP_DIR/facts.txt")" == "$expected" ]] ||
            fail "with $options: $(cat "$DESKTOP_DIR/facts.txt"), not $expected"
        [[ $(compare -metric AE "$DESKTOP_DIR/look_plain.png" "$DESKTOP_DIR/look.png" null: 2>&1) == 0 ]] ||
            fail "with $options the window looks different"
        echo "ok: $options"
    done
}

"case_${1:?which case}"
echo "PASS: $1"
