#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tumblin.exe as a user meets it in Wine's virtual desktop: desktop_test.sh CASE
#   layout            the window's place, size, texts and owner; the taskbar entry; the focus
#   keyboard          typing, Tab and Shift+Tab, Ctrl+Alt+Z and the keys that must not toggle
#   mouse             left presses toggle, other buttons do not; a click in a field
#   error_box         a bad hour shows the error box over the program; the focus comes back
#   tray_animation    the notification-area picture keeps changing
#   minimise_restore  minimising hides the window and its taskbar entry; a double click on the
#                     icon brings both back
#   alarm             armed for the coming minute, the program starts shutdown.exe -s hidden
#   close_armed       Alt+F4 while armed ends the program at once, its icon with it, and no
#                     shutdown.exe is started
#   session_end       asked whether the session may end, the program agrees; told that it
#                     ends, the program ends
#   start_minimised   started from a shortcut set to run minimised, the program is a
#                     minimised taskbar entry and not hidden; restored from there, its window
#                     shows; a launch set to run maximised keeps the fitted size
#   scaled            at 120 DPI the layout grows in proportion to the window font
#   screen_reader     read through Microsoft Active Accessibility, the switch is a toggle button
#                     named by its group's caption and pressed while on, and its default action
#                     flips it; the clock panel is a static text whose value is the time
#   start_failure     with the atom table full, no window class can be registered: the program
#                     shows the error box, caption its title, on no window of its own, and
#                     ends with status 1 once it is dismissed
#   names             started under names beyond ASCII and from a path longer than 260
#                     characters, the taskbar entry and the error box's caption show the
#                     file's own letters; the box shows typed text beyond the code page whole
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/wine/wine_desktop.sh
source "$here/../../tests/wine/wine_desktop.sh"
# shellcheck source=tests/support/read_engine_facts.sh
source "$here/../../tests/support/read_engine_facts.sh"

# The executable's name gives the application title: the stem before the first ".", the first
# character as it is and the others in lower case.
readonly program_name=AbcDef.Old.EXE
readonly title=Abcdef

# Fields of the probe's line of the main window.
main_field() {
    main_window_line | awk -v n="$1" '{ print $n }'
}

# The probe's lines of the main window's children.
children() {
    probe children "$(main_field 1)"
}

not() { ! "$@"; }

# Whether the taskbar shows one entry besides its start button. Wine's taskbar draws each
# entry's text itself, from its window's title, so the probe cannot read it there; the window
# it stands for is the one unowned visible window of the program, the application window, whose
# title the layout case checks.
taskbar_entry_shown() {
    [[ "$(probe taskbar | awk '$2 == "Button" && $3 == "visible=1" && $4 > 0' | wc -l)" == 1 ]]
}

switch_caption() {
    # The switch group: the group box as wide as the layout makes it.
    children | awk -v width="${engine_place_switchGroup[2]}" '$2 == "Button" && $6 == width { print $8 }' |
        tr -d '"'
}

caption_is() {
    [[ "$(switch_caption)" == "$1" ]]
}

expect_caption() {
    local i
    for ((i = 0; i < 50; i++)); do
        caption_is "$1" && return 0
        sleep 0.1
    done
    fail "the switch group's caption is $(switch_caption), not $1"
}

expect_focus() {
    local focus
    for ((i = 0; i < 50; i++)); do
        focus="$(probe focus)"
        [[ "$focus" == "$1" ]] && return 0
        sleep 0.1
    done
    fail "the focus is on '$focus', not '$1'"
}

# How many red pixels the switch shows: its lit lamp.
lamp_pixels() {
    local place
    place="$(children | awk '$2 == "TumblinPowerSwitch" { print $6 "x" $7 "+" $4 "+" $5 }')"
    import -window root -crop "$place" +repage "$SCRATCH/switch.png"
    convert "$SCRATCH/switch.png" txt:- | grep -c '#FF0000' || true
}

lamp_lit() {
    (($(lamp_pixels) >= 28))
}

# Screen coordinates of the centre of the main window's child of class CLASS.
centre_of() {
    children | awk -v class="$1" '$2 == class { print $4 + int($6 / 2), $5 + int($7 / 2); exit }'
}

press_keys() {
    local key
    for key in "$@"; do
        xdotool key --delay 60 "$key"
        sleep 0.15
    done
}

# The point on the main window's title bar where the window says button CODE lies (8 minimise,
# 9 maximise), found by asking along the title bar from its right end.
title_button() {
    local code="$1" left top width origin_y y x
    read -r left top width origin_y < <(main_window_line |
        awk '{ split($10, o, "[=,]"); print $5, $6, $7, o[3] }')
    y=$(((top + origin_y) / 2))
    for ((x = left + width - 3; x > left + width - 120; x -= 3)); do
        if [[ "$(probe hittest "$x" "$y" | awk '{ print $1 }')" == "$code" ]]; then
            echo "$x $y"
            return 0
        fi
    done
    fail "no title-bar button $code found"
}

# The notification area's part of the screen: the right end of the taskbar.
tray_shot() {
    import -window root -crop 160x20+864+748 +repage "$1"
}

# Where the icon lies: the middle of what differs from the taskbar's background at the right end.
tray_icon_point() {
    tray_shot "$SCRATCH/tray.png"
    convert "$SCRATCH/tray.png" -bordercolor "$(convert "$SCRATCH/tray.png" -format '%[pixel:p{0,0}]' info:)" \
        -border 1 -trim -format '%w %h %X %Y' info: |
        awk '{ print 864 - 1 + $3 + int($1 / 2), 748 - 1 + $4 + int($2 / 2) }'
}

# How many different pictures the notification area showed in COUNT shots, each at least half
# the engine's frame interval after the one before.
distinct_tray_pictures() {
    local i half_frame
    half_frame=$(printf '%d.%03d' $((engine_frame_ms / 2000)) $((engine_frame_ms / 2 % 1000)))
    for ((i = 0; i < $1; i++)); do
        tray_shot "$SCRATCH/tray-$i.png"
        sleep "$half_frame"
    done
    for ((i = 0; i < $1; i++)); do
        convert "$SCRATCH/tray-$i.png" rgb:- | md5sum
    done | sort -u | wc -l
}

case_layout() {
    program_start "$program_name"
    local line app
    line="$(main_window_line)"
    app="$(probe windows | grep -E '^[0-9]+ TumblinApplication ')" || fail "no application window"
    # handle class visible iconic left top width height client origin owner "title"
    [[ "$(awk '{ print $5, $6, $9 }' <<<"$line")" == "${engine_window_position[*]} client=$engine_client_text" ]] ||
        fail "the main window is not at (${engine_window_position[*]}) with a client area of $engine_client_text: $line"
    [[ "$line" == *' "Тумблин"' ]] || fail "the main window's caption: $line"
    [[ "$(awk '{ print $11 }' <<<"$line")" == "owner=$(awk '{ print $1 }' <<<"$app")" ]] ||
        fail "the application window does not own the main window: $line / $app"
    [[ "$app" == *" visible=1 "*" \"$title\"" ]] || fail "the application window: $app"

    # The taskbar has one entry: the application window's, not one of the main window's own.
    wait_for "the taskbar entry" taskbar_entry_shown
    [[ "$(probe windows | grep -c -E ' visible=1 .* owner=0 "(Тумблин|'"$title"')"$')" == 1 ]] ||
        fail "more than the application window could carry a taskbar entry"

    # The controls' places, from the client area's corner.
    local origin_x origin_y expected actual
    read -r origin_x origin_y < <(awk '{ split($10, o, "[=,]"); print o[2], o[3] }' <<<"$line")
    actual="$(children | awk -v x="$origin_x" -v y="$origin_y" \
        '{ $1 = ""; $3 = ""; $4 -= x; $5 -= y; if ($2 == "Static") $6 = "-"; print }' |
        sed 's/^ *//; s/  */ /g')"
    # Listed from the top of the stack: each control lies above those created before it. A
    # label is as wide as its text.
    expected="TumblinClockPanel ${engine_place_clockPanel[*]} \"\"
TumblinPowerSwitch ${engine_place_powerSwitch[*]} \"\"
Button ${engine_place_switchGroup[*]} \"Включить\"
Edit ${engine_place_minutesField[*]} \"00\"
Edit ${engine_place_hoursField[*]} \"00\"
Static ${engine_place_minutesLabel[*]:0:2} - ${engine_place_minutesLabel[3]} \"Минуты:\"
Static ${engine_place_hoursLabel[*]:0:2} - ${engine_place_hoursLabel[3]} \"Часы:\"
Button ${engine_place_timeGroup[*]} \"Выберите время выключения:\""
    [[ "$actual" == "$expected" ]] || fail "the controls are laid out as
$actual
instead of
$expected"
    expect_focus 'Edit "00" 0 2'

    # The clock's digits are red; maximising keeps the fitted size.
    import -window root "$SCRATCH/window.png"
    local red
    red="$(convert "$SCRATCH/window.png" -crop "${engine_place_clockPanel[2]}x${engine_place_clockPanel[3]}+$((origin_x + engine_place_clockPanel[0]))+$((origin_y + engine_place_clockPanel[1]))" txt:- |
        grep -c '#FF0000' || true)"
    ((red > 200)) || fail "the clock face shows $red red pixels"
    # The switch's pictures show the window's colour where they are magenta.
    local magenta
    magenta="$(convert "$SCRATCH/window.png" -crop "$engine_client_text+$origin_x+$origin_y" txt:- |
        grep -c '#FF00FF' || true)"
    ((magenta == 0)) || fail "$magenta magenta pixels show in the window"
    local x y
    read -r x y < <(title_button 9)
    xdotool mousemove "$x" "$y" click 1
    sleep 1
    [[ "$(main_field 9)" == "client=$engine_client_text" ]] || fail "maximised: $(main_window_line)"
}

case_keyboard() {
    program_start "$program_name"
    xdotool mousemove 600 600
    expect_focus 'Edit "00" 0 2'
    press_keys 7
    expect_focus 'Edit "7" 1 1'
    press_keys Tab
    expect_focus 'Edit "00" 0 2'
    press_keys 5 Tab
    expect_focus 'TumblinPowerSwitch "" 0 0'
    # None of these toggles.
    press_keys ctrl+z alt+z z space ctrl+alt+shift+z
    sleep 0.5
    expect_caption "Включить"
    [[ "$(lamp_pixels)" == 0 ]] || fail "the switch shows a lit lamp while off"
    press_keys ctrl+alt+z
    expect_caption "Выключить"
    # On: the picture with the red lamp (7 x 4 pixels).
    wait_for "the switch's lit lamp" lamp_lit
    press_keys ctrl+alt+z
    expect_caption "Включить"
    press_keys Tab
    expect_focus 'Edit "7" 0 1'
    press_keys shift+Tab
    expect_focus 'TumblinPowerSwitch "" 0 0'
    press_keys shift+Tab
    expect_focus 'Edit "5" 0 1'
    # Ctrl+Tab does not move the focus.
    press_keys ctrl+Tab
    expect_focus 'Edit "5" 0 1'
}

case_mouse() {
    program_start "$program_name"
    local x y
    read -r x y < <(children | awk '$2 == "TumblinPowerSwitch" { print $4 + 3, $5 + 3 }')
    # On the background around the picture: a left press toggles, with the focus on the switch.
    xdotool mousemove "$x" "$y" click 1
    expect_caption "Выключить"
    expect_focus 'TumblinPowerSwitch "" 0 0'
    xdotool click 3
    xdotool click 2
    sleep 0.5
    expect_caption "Выключить"
    xdotool click 1
    expect_caption "Включить"
    # A double click toggles twice.
    xdotool click --repeat 2 --delay 80 1
    sleep 0.5
    expect_caption "Включить"
    # A left press in a field puts the caret there and selects nothing.
    read -r x y < <(centre_of Edit)
    xdotool mousemove "$x" "$y" click 1
    local focus
    wait_for "the focus in a field" field_has_focus
    focus="$(probe focus)"
    [[ "$focus" =~ ^Edit\ \"00\"\ ([0-9])\ ([0-9])$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] ||
        fail "a left press in a field selected text: $focus"
    # A right press on the other field from there gives it the focus with its text selected;
    # its editing menu opens, and Escape closes it.
    read -r x y < <(children | awk '$2 == "Edit" { print $4 + int($6 / 2), $5 + int($7 / 2) }' |
        tail -n 1)
    xdotool mousemove "$x" "$y" click 3
    expect_focus 'Edit "00" 0 2'
    press_keys Escape
}

field_has_focus() {
    [[ "$(probe focus)" == Edit* ]]
}

visible_error_box() {
    probe windows | grep -E '^[0-9]+ #32770 visible=1 '
}

case_error_box() {
    program_start "$program_name"
    xdotool mousemove 600 600
    expect_focus 'Edit "00" 0 2'
    press_keys x Tab Tab ctrl+alt+z
    local box
    # Shown, not only made: the box exists a moment before it shows.
    wait_for "the error box" visible_error_box
    box="$(visible_error_box)" || fail "no visible error box"
    [[ "$box" == *" \"$title\"" ]] || fail "the error box's caption: $box"
    [[ "$(awk '{ print $11 }' <<<"$box")" == "owner=$(window_of_class TumblinApplication)" ]] ||
        fail "the error box is not owned by the application window: $box"
    probe children "$(awk '{ print $1 }' <<<"$box")" |
        grep -q "\"'x' is not a valid integer value.\"\$" ||
        fail "the error box's text: $(probe children "$(awk '{ print $1 }' <<<"$box")")"
    # The switch stays on, the alarm disarmed.
    expect_caption "Включить"
    [[ "$(main_field 3)" == visible=1 ]] || fail "the main window went"
    press_keys Return
    wait_for "the error box to go" not window_of_class '#32770'
    expect_focus 'TumblinPowerSwitch "" 0 0'
    # Off again without a box; a time out of range names the time.
    press_keys ctrl+alt+z shift+Tab shift+Tab
    expect_focus 'Edit "x" 0 1'
    press_keys 2 4 Tab Tab ctrl+alt+z
    wait_for "the second error box" window_of_class '#32770'
    probe children "$(window_of_class '#32770')" | grep -q "\"'24.0.$engine_alarm_second' is not a valid time.\"\$" ||
        fail "the error box's text: $(probe children "$(window_of_class '#32770')")"
}

case_tray_animation() {
    program_start "$program_name"
    sleep 0.5
    local pictures
    pictures="$(distinct_tray_pictures 12)"
    ((pictures >= 5)) || fail "the notification area showed $pictures pictures in 12 shots"
}

case_minimise_restore() {
    program_start "$program_name"
    local x y app
    read -r x y < <(title_button 8)
    xdotool mousemove "$x" "$y" click 1
    wait_for "the main window to be hidden" not main_window_line
    app="$(probe windows | grep -E '^[0-9]+ TumblinApplication ')"
    [[ "$app" == *" visible=0 "* ]] || fail "the application window is still visible: $app"
    ! taskbar_entry_shown || fail "the taskbar entry stays: $(probe taskbar)"
    local pictures
    pictures="$(distinct_tray_pictures 8)"
    ((pictures >= 3)) || fail "hidden, the icon showed $pictures pictures in 8 shots"

    read -r x y < <(tray_icon_point)
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    wait_for "the main window back" main_window_line
    [[ "$(main_field 5) $(main_field 6)" == "${engine_window_position[*]}" ]] ||
        fail "the window came back elsewhere: $(main_window_line)"
    wait_for "the taskbar entry back" taskbar_entry_shown
    expect_focus 'Edit "00" 0 2'
    # While shown, a double click on the icon changes nothing.
    xdotool click --repeat 2 --delay 80 1
    sleep 1
    main_window_line >/dev/null || fail "a second double click hid the window"
}

case_alarm() {
    program_start "$program_name"
    # The stand-in records its calls: started by its full path (never by name, which could
    # reach Wine's own), it writes its lines; released beforehand, it ends at once. That the
    # program's call reached it, and not Wine's, shows in its record below.
    touch "$SCRATCH/app/shutdown.release"
    "$TUMBLIN_WINE64" "$SCRATCH/app/shutdown.exe" -check >/dev/null 2>&1
    [[ "$(shutdown_record | head -n 1)" == "argument -check" ]] ||
        fail "the stand-in shutdown.exe records nothing"
    rm "$SCRATCH/app/shutdown.record" "$SCRATCH/app/shutdown.release" "$SCRATCH/app/shutdown.ended"

    # The coming minute by the wall clock, or the one after when this one is nearly over, so
    # that typing is done before it starts; past 23:59 comes 00:00.
    local hour minute second target
    read -r hour minute second < <(date '+%-H %-M %-S')
    target=$(((hour * 60 + minute + (second < 45 ? 1 : 2)) % 1440))
    xdotool mousemove 600 600
    expect_focus 'Edit "00" 0 2'
    # shellcheck disable=SC2046 # one key per character
    press_keys $(fold -w1 <<<"$((target / 60))") Tab $(fold -w1 <<<"$((target % 60))") Tab ctrl+alt+z
    expect_caption "Выключить"
    # Up to two minutes and the alarm second away, and the start's slack.
    local i
    for ((i = 0; i < (140 + engine_alarm_second) * 10; i++)); do
        [[ -s "$SCRATCH/app/shutdown.record" ]] && break
        sleep 0.1
    done
    [[ -s "$SCRATCH/app/shutdown.record" ]] ||
        fail "no shutdown.exe started by $((target / 60)):$((target % 60))"
    # Hidden (show state 0 given through the start-up flags, 1 = STARTF_USESHOWWINDOW) and
    # with -s, once.
    sleep 1.5
    [[ "$(shutdown_record)" == $'argument -s\nstart-up-flags 1\nshow-window 0' ]] ||
        fail "shutdown.exe was started as: $(shutdown_record)"
}

# Whether the program's process is still there.
case_start_failure() {
    local filled
    filled="$("$TUMBLIN_WINE64" "$ATOM_FILLER" 2>/dev/null | tr -d '\r')" ||
        fail "the atom table did not fill"
    ((filled > 0)) || fail "the atom filler added no atom"
    wine_program_start "$TUMBLIN_EXE" "$program_name" visible_error_box
    local box text
    box="$(visible_error_box)"
    [[ "$box" == *" \"$title\"" ]] || fail "the error box's caption: $box"
    [[ "$(awk '{ print $11 }' <<<"$box")" == "owner=0" ]] || fail "the error box's owner: $box"
    text="$(probe children "$(awk '{ print $1 }' <<<"$box")")"
    local expected='"The program could not start: the window class TumblinApplication could not'
    expected+=' be registered: error [0-9]'
    grep -q "$expected" <<<"$text" || fail "the error box's text: $text"
    not window_of_class TumblinApplication || fail "a window of the program is there"
    not window_of_class TumblinMainWindow || fail "the main window is there"
    # OK dismisses the box.
    probe send "$(awk '{ print $1 }' <<<"$box")" 273 1 0 >/dev/null
    wait_for "the program to end" not program_runs
    local status=0
    wait "$PROGRAM_PID" || status=$?
    ((status == 1)) || fail "the program ended with status $status, not 1"
}

program_runs() {
    kill -0 "$PROGRAM_PID" 2>/dev/null
}

case_close_armed() {
    program_start "$program_name"
    xdotool mousemove 600 600
    # Armed for the current minute's start, a day away: the alarm cannot come during the test.
    local hour minute
    read -r hour minute < <(date '+%-H %-M')
    expect_focus 'Edit "00" 0 2'
    # shellcheck disable=SC2046 # one key per character
    press_keys $(fold -w1 <<<"$hour") Tab $(fold -w1 <<<"$minute") Tab ctrl+alt+z
    expect_caption "Выключить"
    press_keys alt+F4
    wait_for "the program to end" not program_runs
    wait_for "the icon to leave the notification area" not window_of_class TumblinTrayIcon
    sleep 1
    [[ ! -e "$SCRATCH/app/shutdown.record" ]] || fail "closing started: $(shutdown_record)"
}

case_session_end() {
    program_start "$program_name"
    local main app answer
    main="$(main_field 1)"
    app="$(window_of_class TumblinApplication)"
    # WM_QUERYENDSESSION (17) to both of the program's top-level windows: yes (1) at once.
    for window in "$main" "$app"; do
        answer="$(probe send "$window" 17 0 0)"
        [[ "$answer" == 1 ]] || fail "asked whether the session may end, window $window said $answer"
    done
    program_runs || fail "the question alone ended the program"
    # WM_ENDSESSION (22) with its flag set: the program ends.
    probe send "$main" 22 1 0 >/dev/null || true
    wait_for "the program to end" not program_runs
}

case_start_minimised() {
    program_start "$program_name" 7
    wait_for "the application window" window_of_class TumblinApplication
    local app
    for ((i = 0; i < 50; i++)); do
        app="$(probe windows | grep -E '^[0-9]+ TumblinApplication ')"
        [[ "$app" == *" visible=1 iconic=1 "* ]] && break
        sleep 0.1
    done
    [[ "$app" == *" visible=1 iconic=1 "* ]] || fail "not a minimised taskbar entry: $app"
    ! main_window_line >/dev/null || fail "the main window shows: $(main_window_line)"
    wait_for "the taskbar entry" taskbar_entry_shown
    # The icon does not restore: the program was minimised, not hidden.
    local x y
    read -r x y < <(tray_icon_point)
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    sleep 1
    ! main_window_line >/dev/null || fail "a double click on the icon restored the program"
    # Its taskbar entry restores it, the window normal at its place.
    read -r x y < <(probe taskbar | awk '$2 == "Button" && $3 == "visible=1" && $4 > 0 {
        print $4 + int($6 / 2), $5 + int($7 / 2); exit }')
    xdotool mousemove "$x" "$y" click 1
    wait_for "the main window" main_window_line
    [[ "$(main_field 4) $(main_field 5) $(main_field 6)" == "iconic=0 ${engine_window_position[*]}" ]] ||
        fail "restored as: $(main_window_line)"

    # Set to run maximised: maximised, at the fitted size.
    probe send "$(main_field 1)" 16 0 0 >/dev/null || true
    wait_for "the first program to end" not window_of_class TumblinApplication
    program_start "$program_name" 3
    wait_for "the main window" main_window_line
    [[ "$(main_field 9)" == "client=$engine_client_text" ]] || fail "maximised: $(main_window_line)"
}

case_scaled() {
    program_start "$program_name"
    local width height origin_x origin_y
    read -r width height origin_x origin_y < <(main_window_line |
        awk '{ split($9, c, "[=x]"); split($10, o, "[=,]"); print c[2], c[3], o[2], o[3] }')
    ((width > engine_client_size[0])) || fail "at 120 DPI the client area is still ${width} x ${height}"
    # Every place in the same proportion as the client area's width to the layout's (to a
    # pixel's rounding): its height, the switch's left edge and the fields' top.
    local checks
    checks="$(children | awk -v w="$width" -v h="$height" -v x="$origin_x" -v y="$origin_y" \
        -v designed_w="${engine_client_size[0]}" -v designed_h="${engine_client_size[1]}" \
        -v switch_left="${engine_place_powerSwitch[0]}" -v field_top="${engine_place_hoursField[1]}" '
        function near(actual, designed) { d = actual - designed * w / designed_w; return d > -1.5 && d < 1.5 }
        BEGIN { if (!near(h, designed_h)) print "height " h }
        $2 == "TumblinPowerSwitch" && !near($4 - x, switch_left) { print "switch left " $4 - x }
        $2 == "Edit" && !near($5 - y, field_top) { print "field top " $5 - y }')"
    [[ -z "$checks" ]] || fail "not in proportion to a client width of $width: $checks"
}

# reader COMMAND HANDLE: accessibility_probe.exe, a Microsoft Active Accessibility client.
reader() {
    "$TUMBLIN_WINE64" "$ACCESSIBILITY_PROBE" "$@" 2>/dev/null | tr -d '\r'
}

# reads HANDLE PATTERN: the accessible object of window HANDLE reads as the extended regular
# expression PATTERN (role, state, name, value, default action, keyboard shortcut).
reads() {
    [[ "$(reader read "$1")" =~ $2 ]]
}

# state_of HANDLE: the object's state bits, as a number.
state_of() {
    reader read "$1" | sed -n 's/.* state=\([0-9a-f]*\) .*/0x\1/p'
}

# The switch's line: a push button (0x2b) named NAME with its default action and key, pressed
# (state 0x8) or not.
switch_reads() {
    local state
    reads "$switch" "^role=2b state=[0-9a-f]+ name=\"$1\" value=- action=\"Press\" shortcut=\"Ctrl\+Alt\+Z\"$" ||
        return 1
    state="$(state_of "$switch")"
    [[ -n "$state" ]] || return 1
    if [[ "$2" == pressed ]]; then ((state & 0x8)); else ((!(state & 0x8))); fi
}

case_screen_reader() {
    program_start "$program_name"
    expect_focus 'Edit "00" 0 2'
    # An hour half a day away: the alarm armed below never falls due while the test runs.
    local hour
    hour="$(printf '%02d' $(((10#$(date +%H) + 12) % 24)))"
    press_keys "${hour:0:1}" "${hour:1:1}"
    local clock line before after state
    switch="$(children | awk '$2 == "TumblinPowerSwitch" { print $1 }')"
    clock="$(children | awk '$2 == "TumblinClockPanel" { print $1 }')"
    [[ -n "$switch" && -n "$clock" ]] || fail "no switch or clock panel: $(children)"
    # The window is the system's: its client area named by its caption.
    reads "$(main_field 1)" '^role=a state=[0-9a-f]+ name="Тумблин" ' ||
        fail "the main window does not read as 'Тумблин': $(reader read "$(main_field 1)")"

    switch_reads "Включить" not ||
        fail "the switch does not read as a push button 'Включить', not pressed: $(reader read "$switch")"
    state="$(state_of "$switch")"
    ((state & 0x100000)) || fail "the switch is not focusable: $(reader read "$switch")"
    ((!(state & 0x4))) || fail "the focus is in the hours field, not on the switch: $state"

    # The clock: a static text (0x29), read-only (0x40), named and valued with the time to the
    # minute.
    before="$(date +%H:%M)"
    line="$(reader read "$clock")"
    after="$(date +%H:%M)"
    [[ "$line" =~ ^role=29\ state=([0-9a-f]+)\ name=\"([0-9][0-9]:[0-9][0-9])\"\ value=\"([0-9:]+)\"\ action=-\ shortcut=-$ ]] ||
        fail "the clock panel does not read as a static text with the time: $line"
    ((0x${BASH_REMATCH[1]} & 0x40)) || fail "the clock panel is not read-only: $line"
    [[ "${BASH_REMATCH[3]}" == "${BASH_REMATCH[2]}" ]] || fail "the clock's value is not its name: $line"
    [[ "${BASH_REMATCH[3]}" == "$before" || "${BASH_REMATCH[3]}" == "$after" ]] ||
        fail "the clock reads ${BASH_REMATCH[3]}, the time is $before to $after"

    # The default action flips the switch as a click does, from the program's message loop.
    [[ "$(reader press "$switch")" == pressed ]] || fail "the switch's default action failed"
    wait_for "the switch to read 'Выключить', pressed" switch_reads "Выключить" pressed
    expect_caption "Выключить"
    [[ "$(reader press "$switch")" == pressed ]] || fail "the switch's default action failed"
    wait_for "the switch to read 'Включить', not pressed" switch_reads "Включить" not
    expect_caption "Включить"

    # Arming that fails: the reader's call returns while the error box is up (the box would
    # otherwise keep it waiting until the user closed the box), and the switch stays on.
    expect_focus "Edit \"$hour\" 2 2"
    press_keys BackSpace BackSpace x
    [[ "$(timeout 30 "$TUMBLIN_WINE64" "$ACCESSIBILITY_PROBE" press "$switch" 2>/dev/null |
        tr -d '\r')" == pressed ]] || fail "the default action did not return while arming failed"
    wait_for "the error box" visible_error_box
    switch_reads "Включить" pressed ||
        fail "after the failed arming the switch does not read 'Включить', pressed: $(reader read "$switch")"
}

# The characters of TEXT as the probe's "chars" takes them: each code in hexadecimal.
code_points() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-32BE | od -An -v -tx4 --endian=big
}

# Starts tumblin.exe as $SCRATCH/app/NAME (folders included), expects EXPECTED as the
# application window's title (the taskbar entry's text) and as the error box's caption, and the
# typed text whole in the box; ends the program again.
expect_title_of_name() {
    local name="$1" expected="$2"
    mkdir -p "$(dirname "$SCRATCH/app/$name")"
    program_start "$name"
    local app
    app="$(probe windows | grep -E '^[0-9]+ TumblinApplication ')" || fail "no application window"
    [[ "$app" == *" \"$expected\"" ]] || fail "started as $name, the taskbar entry's window: $app"

    # Typed into the hours field as the keyboard's characters come, through the program's
    # queue: Cyrillic, a sign that no code page of both systems holds, one of two UTF-16 units,
    # and a NUL, which the field does not take (so the box has none to show).
    local typed="Жёлтый€😀ÿ" hours
    hours="$(children | awk '$2 == "Edit" { print $4, $1 }' | sort -n | awk 'NR == 1 { print $2 }')"
    # shellcheck disable=SC2046 # one argument per character
    probe chars "$hours" $(code_points "${typed%ÿ}") 0 $(code_points ÿ)
    wait_for "the typed text in the hours field" \
        eval "children | grep -q -F ' \"$typed\"'"
    local x y box
    read -r x y < <(centre_of TumblinPowerSwitch)
    xdotool mousemove "$x" "$y" click 1
    wait_for "the error box" window_of_class '#32770'
    box="$(probe windows | grep -E '^[0-9]+ #32770 visible=1 ')" || fail "no visible error box"
    [[ "$box" == *" \"$expected\"" ]] || fail "started as $name, the error box's caption: $box"
    probe children "$(awk '{ print $1 }' <<<"$box")" |
        grep -q -F "\"'$typed' is not a valid integer value.\"" ||
        fail "the error box's text: $(probe children "$(awk '{ print $1 }' <<<"$box")")"
    press_keys Return
    wait_for "the error box to go" not window_of_class '#32770'
    probe send "$(main_field 1)" 16 0 0 >/dev/null || true
    wait_for "the program to end" not program_runs
}

case_names() {
    # "ÄÖÜ" is in the Western code page (1252) and not in the Russian one (1251), the Cyrillic
    # letters the other way round, "Ł" in neither. 14 folders of 20 characters put the last
    # name past 260 characters, where Windows's fixed buffers end.
    local deep="" i
    for ((i = 10; i < 24; i++)); do
        deep+="folder-of-twenty-$i/"
    done
    # As Windows names it: the drive Z: for the root, a backslash for every slash.
    local long="Z:$SCRATCH/app/${deep}ŁÓDŹ.Old.exe"
    ((${#long} > 260)) || fail "the long path has only ${#long} characters: $long"
    expect_title_of_name "Xабвгд.exe" "Xабвгд"
    expect_title_of_name "ÄÖÜ.exe" "Äöü"
    expect_title_of_name "${deep}ŁÓDŹ.Old.exe" "Łódź"
}

case="${1:?usage: desktop_test.sh CASE}"
declare -F "case_$case" >/dev/null || { echo "no case $case" >&2; exit 2; }
if [[ "$case" == scaled ]]; then
    wine_desktop_start 120
else
    wine_desktop_start
fi
"case_$case"
echo "PASS: $case"
