#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop tests in Wayland sessions, one case per run, each with its own headless compositor from
# Debian and a private session bus:
#   wayland_test.sh sway|sway_xwayland|weston|kwin|kwin_xwayland|kwin_xwayland_modal_box|
#                   kwin_activation_token|kwin_activation_token_modal_box|kwin_refused_token|
#                   sway_activation_token|sway_without_ipc
# with TUMBLIN (the program) and FAKE_WATCHER set; SCREENSHOT_DIR, when set, keeps a screenshot
# per case (ctest keeps them in build/screenshots/wayland; those in tests/desktop/screenshots
# were made so). Each case says where the window appears, checks that the icon registers with a
# watcher that comes after the program and turns, and that the compositor's minimise (or its
# nearest: sway's scratchpad) and an activation of the icon behave: the window always comes back,
# and where the compositor ignores a minimise it stays as it was.
set -euo pipefail
source "$(dirname "$0")/wayland.sh"
source "$(dirname "$0")/accessibility.sh"

# The program runs on the platform its own choice gives it: no QT_QPA_PLATFORM of the caller's.
unset QT_QPA_PLATFORM

app_up() {
    app_launch
    wait_until 30 "$@" || fail "the main window did not appear"
}

# The item registered with the watcher that came late, shows the main icon or a picture of the
# ball, and turns: its picture changes about every frame, each change told by NewIcon.
icon_registers_and_turns() {
    wait_until 30 item_with_watcher || fail "the icon did not register with the late watcher"
    [[ $(item_property IconPixmap) == 'variant array [ struct { int32 '* ]] ||
        fail "the item shows no picture: $(item_property IconPixmap)"
    item_turns || fail "the item's picture does not turn"
    local signals
    signals=$(new_icon_signals 2)
    ((signals >= $(pictures_in 2) * 6 / 10)) ||
        fail "$signals NewIcon signals in 2 s, not one per picture ($(pictures_in 2))"
}
activate_icon() { item_call Activate; }

# sway, natively: sway places the window (floating, for its fixed size, in the middle of the
# output). sway has no minimise; its scratchpad puts the window aside without telling the
# program, and an activation brings the same window back. An activation while it shows changes
# nothing.
case_sway() {
    wayland_prepare
    sway_start
    app_up sway_window
    local window
    window=$(sway_window)
    echo "found: sway shows the window natively at $(cut -d' ' -f5-8 <<<"$window") (x y w h)"
    [[ $(cut -d' ' -f3 <<<"$window") == xdg_shell ]] || fail "not a native window: $window"

    waybar_start
    icon_registers_and_turns
    wait_until 10 sway_shows || fail "the window is not shown and focused: $(sway_window)"
    waybar_draws_icon || fail "waybar does not show the icon"
    keep_screenshot sway
    local id
    id=$(cut -d' ' -f4 <<<"$window")
    activate_icon
    holds 0.7 sway_shows || fail "an activation while shown changed the window"
    [[ $(sway_window | cut -d' ' -f4) == "$id" ]] || fail "an activation while shown remade it"

    swaymsg '[title="^Тумблин$"] move scratchpad' >/dev/null
    wait_until 10 sway_aside || fail "sway did not put the window aside"
    activate_icon
    wait_until 10 sway_shows || fail "an activation left the window aside: $(sway_window)"
    [[ $(sway_window | cut -d' ' -f4) == "$id" ]] ||
        fail "the window came back from the scratchpad mapped anew: $(sway_window)"
}

# sway, natively, as Plasma's tray would report a click (a token from sway's xdg-activation,
# then the activation): the window the user moved and put in the scratchpad comes back where it
# was, the same window, focused. (sway 1.7 leaves a window in the scratchpad where it is when
# it is activated with a token; the program asks sway's IPC to focus it.)
case_sway_activation_token() {
    wayland_prepare
    sway_start
    app_up sway_window
    start_watcher
    wait_until 30 item_with_watcher || fail "the icon did not register with the watcher"
    wait_until 10 sway_shows || fail "the window is not shown and focused: $(sway_window)"
    # The container with its title bar is moved there; sway reports where the window's own
    # surface is, below the title bar.
    local moved before token
    moved=$(sway_window | cut -d' ' -f5-6)
    swaymsg '[title="^Тумблин$"] move position 100 450' >/dev/null
    wait_until 10 sway_moved_from "$moved" || fail "sway did not move the window: $(sway_window)"
    moved=$(sway_window | cut -d' ' -f5-6)
    [[ $moved == "100 "* ]] || fail "sway moved the window to $moved"
    swaymsg '[title="^Тумблин$"] move scratchpad' >/dev/null
    wait_until 10 sway_aside || fail "sway did not put the window aside"
    before=$(sway_window)
    token=$(activation_token)
    activate_icon_with_token "$token"
    wait_until 10 sway_shows || fail "an activation left the window aside: $(sway_window)"
    echo "found: with sway's token the window came back as $(sway_window) (was $before)"
    sway_at "$moved" || fail "the window came back at $(sway_window | cut -d' ' -f5-6), not $moved"
    holds 1.5 sway_at "$moved" || fail "the window moved after it came back: $(sway_window)"
    [[ $(sway_window | cut -d' ' -f4) == "$(cut -d' ' -f4 <<<"$before")" ]] ||
        fail "the window was mapped anew: $(sway_window), was $before"
    sway_shows || fail "the window is no longer focused: $(sway_window)"
}
sway_at() { [[ $(sway_window | cut -d' ' -f5-6) == "$1" ]]; }
sway_moved_from() { ! sway_at "$1"; }

# sway, natively, for a program that cannot reach sway's IPC (no SWAYSOCK): nothing else brings
# the window back from the scratchpad, so an activation maps it anew, where sway places a new
# window.
case_sway_without_ipc() {
    wayland_prepare
    sway_start
    app_launch env -u SWAYSOCK
    wait_until 30 sway_window || fail "the main window did not appear"
    start_watcher
    wait_until 30 item_with_watcher || fail "the icon did not register with the watcher"
    wait_until 10 sway_shows || fail "the window is not shown and focused: $(sway_window)"
    local before
    before=$(sway_window)
    swaymsg '[title="^Тумблин$"] move scratchpad' >/dev/null
    wait_until 10 sway_aside || fail "sway did not put the window aside"
    activate_icon
    wait_until 10 sway_shows || fail "an activation left the window aside: $(sway_window)"
    echo "found: without sway's IPC the window came back as $(sway_window) (was $before)"
    [[ $(sway_window | cut -d' ' -f4) != "$(cut -d' ' -f4 <<<"$before")" ]] ||
        fail "sway brought back the window itself: $(sway_window)"
}

# sway with Xwayland: the program runs on X11 there, with its fixed size; sway still places it.
# It refuses an X11 minimise: the window stays as it was, in the normal state. From the
# scratchpad an activation brings it back.
case_sway_xwayland() {
    wayland_prepare
    sway_start --xwayland
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown"
    wait_until 10 sway_window || fail "sway does not list the window"
    [[ $(sway_window | cut -d' ' -f3) == xwayland ]] || fail "not an X11 window: $(sway_window)"
    echo "found: sway shows the window through Xwayland at $(position "$main")(X11)," \
        "$(client_size "$main")"
    [[ $(client_size "$main") == "$engine_client_text" ]] || fail "the window is $(client_size "$main")"
    xprop -id "$main" WM_NORMAL_HINTS |
        grep -q "program specified maximum size: ${engine_client_size[0]} by ${engine_client_size[1]}" ||
        fail "no fixed size: $(xprop -id "$main" WM_NORMAL_HINTS)"

    waybar_start
    icon_registers_and_turns
    wait_until 10 sway_shows || fail "the window is not shown and focused: $(sway_window)"
    waybar_draws_icon || fail "waybar does not show the icon"
    keep_screenshot sway_xwayland
    xdotool windowminimize "$main"
    holds 1 shown_normally "$main" || fail "a minimise sway refused changed the window"
    sway_shows || fail "a minimise sway refused left the window $(sway_window)"

    swaymsg '[title="^Тумблин$"] move scratchpad' >/dev/null
    wait_until 10 sway_aside || fail "sway did not put the window aside"
    activate_icon
    wait_until 10 sway_shows || fail "an activation left the window aside: $(sway_window)"

    # An activation that comes right after the window was put aside, before sway's window
    # manager has told the program that the focus went: the program still counts its window as
    # active, and must not take that for shown.
    swaymsg '[title="^Тумблин$"] move scratchpad' >/dev/null
    activate_icon
    wait_until 10 sway_shows || fail "an activation just after the window was put aside left" \
        "it aside: $(sway_window)"
}

# weston, natively, with a DISPLAY that names no X server that answers (one left over from
# another session): the program falls back to the native path. weston places the window (its
# decoration drawn by Qt). No minimise can be
# given headless (weston's is the window's own decoration button, and there is no pointer), so
# here an activation must leave the shown window as it is: shown, where weston put it (headless,
# weston never makes it active). weston has no bar with a tray: the stand-in watcher comes late.
case_weston() {
    wayland_prepare
    weston_start
    local unreachable=/nonexistent/x11-socket:0
    DISPLAY=$unreachable app_launch
    wait_until 10 runs_with "DISPLAY=$unreachable" || fail "the program was not given that DISPLAY"
    local place
    wait_until 30 shows_on_weston || fail "the window does not show on weston"
    place=$(red_box "$last_screenshot")
    echo "found: weston shows the window's red parts (clock, caption) from $place (x y)"

    start_watcher
    icon_registers_and_turns
    local i
    for i in 1 2; do
        activate_icon
        sleep 1
        shows_on_weston || fail "an activation hid the window"
        [[ $(red_box "$last_screenshot") == "$place" ]] ||
            fail "an activation moved the window from $place to $(red_box "$last_screenshot")"
    done
    keep_screenshot weston
}
# runs_with NAME=VALUE: the program (once started) has it in its environment.
runs_with() {
    [[ $(readlink "/proc/$APP_PID/exe") == "$(readlink -f "$TUMBLIN")" ]] &&
        tr '\0' '\n' <"/proc/$APP_PID/environ" | grep -qxF "$1"
}
shows_on_weston() {
    screenshot >/dev/null 2>&1 || return 1
    red_box "$last_screenshot" >/dev/null
}

# KWin, natively: KWin places the window and minimises it without telling the program; an
# activation from waybar's tray, started late, brings it back, un-minimised and active. With no
# tray yet, nothing hides it.
case_kwin() {
    wayland_prepare
    kwin_start
    app_up kwin_shows
    echo "found: KWin shows the window natively at $(kwin_window | cut -d' ' -f3-6) (x y w h)"

    kwin_minimise
    wait_until 10 kwin_minimised || fail "KWin did not minimise the window"
    waybar_start
    icon_registers_and_turns
    holds 0.5 kwin_minimised || fail "the minimised window changed before any activation"
    activate_icon
    wait_until 10 kwin_shows || fail "an activation left the window $(kwin_window)"
    waybar_draws_icon || fail "waybar does not show the icon"
    keep_screenshot kwin
    activate_icon
    holds 0.7 kwin_shows || fail "an activation while shown changed the window"
}

# KWin, natively, as Plasma's tray reports a click (a token from KWin's xdg-activation, then the
# activation): the window the user moved and KWin minimised comes back where it was, the same
# window, active; it is not mapped anew later.
case_kwin_activation_token() {
    kwin_moved_and_minimised
    local before token
    before=$(kwin_window)
    token=$(activation_token)
    activate_icon_with_token "$token"
    wait_until 10 kwin_shows || fail "an activation with KWin's token left the window $(kwin_window)"
    echo "found: with KWin's token the window came back as $(kwin_window) (was $before)"
    kwin_at 100 450 || fail "the window came back at $(kwin_window | cut -d' ' -f3-4), not 100 450"
    holds 1.5 kwin_at 100 450 || fail "the window moved after it came back: $(kwin_window)"
    [[ $(kwin_window | cut -d' ' -f7) == "$(cut -d' ' -f7 <<<"$before")" ]] ||
        fail "the window was mapped anew: $(kwin_window), was $before"
    kwin_shows || fail "the window is no longer active: $(kwin_window)"
}

# KWin, natively, with a token KWin never gave: KWin refuses the activation (the window only asks
# for attention), and the window is brought back all the same, mapped anew where KWin places a
# new window.
case_kwin_refused_token() {
    kwin_moved_and_minimised
    activate_icon_with_token tumblin-not-a-token
    wait_until 10 kwin_shows || fail "with a refused token the window stayed $(kwin_window)"
    echo "found: with a refused token the window came back as $(kwin_window)"
}

# KWin, natively, while the error box is open: KWin's minimise takes the box with the window; an
# activation with KWin's token brings back both, the window where the user moved it.
case_kwin_activation_token_modal_box() {
    wayland_prepare
    kwin_start
    accessibility_start
    app_up kwin_shows
    start_watcher
    wait_until 30 item_with_watcher || fail "the icon did not register with the watcher"
    wait_until 20 screen_reader application || fail "the program is not on the accessibility bus"
    # Not a number in the hours field, and the switch flipped on (no keyboard reaches the
    # program here: through the accessibility bus, as a screen reader's user would).
    screen_reader text text "Часы:" x || fail "the hours field took no text"
    screen_reader action "toggle button" "Включить" Toggle >/dev/null || fail "the switch did not flip"
    wait_until 10 kwin_box_state >/dev/null || fail "no error box"
    kwin_move 100 450
    wait_until 10 kwin_at 100 450 || fail "KWin did not move the window: $(kwin_window)"
    kwin_minimise
    wait_until 10 kwin_minimised || fail "KWin did not minimise the window"
    wait_until 10 kwin_box_minimised || fail "KWin left the box shown: $(kwin_box_state)"
    local before token
    before=$(kwin_window)
    token=$(activation_token)
    activate_icon_with_token "$token"
    wait_until 10 kwin_shows || fail "an activation with KWin's token left the window $(kwin_window)"
    wait_until 10 kwin_box_shown || fail "the box did not come back: $(kwin_box_state)"
    echo "found: with the box open, KWin's token brought back the window as $(kwin_window)" \
        "(was $before) and the box as $(kwin_box_state)"
    holds 1.5 kwin_at 100 450 || fail "the window is at $(kwin_window | cut -d' ' -f3-4)"
    [[ $(kwin_window | cut -d' ' -f7) == "$(cut -d' ' -f7 <<<"$before")" ]] ||
        fail "the window was mapped anew: $(kwin_window), was $before"
    kwin_box_shown || fail "the box went again: $(kwin_box_state)"
}
# kwin_box_state: "MINIMISED ACTIVE" of the error box (captioned with the application title).
kwin_box_state() {
    local mark="box$((kwin_scripts + 1))"
    cat >"$DESKTOP_DIR/box.js" <<JS
var clients = workspace.clientList();
for (var i = 0; i < clients.length; i++) {
    var c = clients[i];
    if (c.caption == "tumblin")
        print("$mark " + c.minimized + " " + (workspace.activeClient == c));
}
JS
    kwin_script "$DESKTOP_DIR/box.js"
    awk -v mark="js: $mark" 'index($0, mark " ") == 1 { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' \
        "$DESKTOP_DIR/kwin.log" | tail -n 1 | grep .
}
kwin_box_minimised() { [[ $(kwin_box_state) == "true "* ]]; }
kwin_box_shown() { [[ $(kwin_box_state) == "false "* ]]; }

# kwin_moved_and_minimised: KWin natively, the program's icon with the stand-in watcher, the
# window moved to 100 450 and minimised.
kwin_moved_and_minimised() {
    wayland_prepare
    kwin_start
    app_up kwin_shows
    start_watcher
    wait_until 30 item_with_watcher || fail "the icon did not register with the watcher"
    kwin_move 100 450
    wait_until 10 kwin_at 100 450 || fail "KWin did not move the window: $(kwin_window)"
    kwin_minimise
    wait_until 10 kwin_minimised || fail "KWin did not minimise the window"
    holds 0.5 kwin_minimised || fail "the minimised window changed before any activation"
}
kwin_at() { [[ $(kwin_window | cut -d' ' -f3-4) == "$1 $2" ]]; }

# KWin with Xwayland: the window opens at its designed place with its fixed size; KWin's minimise
# is told to the program, so with no tray it is a plain minimise, and once waybar's tray has the
# icon it hides the window, which an activation brings back where it was.
case_kwin_xwayland() {
    wayland_prepare
    kwin_start --xwayland
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown"
    echo "found: KWin shows the window through Xwayland, its frame at $(frame_corner "$main")," \
        "$(client_size "$main")"
    # Its frame's corner, whether KWin decorates it (with Breeze) or not.
    [[ $(frame_corner "$main") == "$engine_corner_text" ]] || fail "the frame is at $(frame_corner "$main")"
    [[ $(client_size "$main") == "$engine_client_text" ]] || fail "the window is $(client_size "$main")"

    kwin_minimise
    wait_until 10 iconic "$main" || fail "KWin's minimise without a tray was not a plain minimise"
    holds 0.7 iconic "$main" || fail "with no notification area the window was hidden"
    waybar_start
    icon_registers_and_turns
    activate_icon
    wait_until 10 shown_normally "$main" || fail "an activation did not bring back the window"
    wait_until 10 kwin_shows || fail "KWin does not show the window active: $(kwin_window)"
    waybar_draws_icon || fail "waybar does not show the icon"
    keep_screenshot kwin_xwayland
    kwin_minimise
    wait_until 10 hidden "$main" || fail "with a watcher, KWin's minimise did not hide the window"
    activate_icon
    wait_until 10 shown_normally "$main" || fail "an activation did not show the hidden window"
    [[ $(frame_corner "$main") == "$engine_corner_text" ]] ||
        fail "the window came back with its frame at $(frame_corner "$main")"
}

# KWin with Xwayland, while the error box is open: KWin's minimise leaves the window a minimised
# window (the box blocks it); an activation brings back the window and its box, which has the
# keyboard: Return dismisses it.
case_kwin_xwayland_modal_box() {
    wayland_prepare
    kwin_start --xwayland
    start_watcher
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown"
    wait_until 30 item_with_watcher || fail "the icon did not register with the watcher"
    activate "$main"
    # Not a number in the hours field, and the switch flipped on.
    xdotool type x
    # shellcheck disable=SC2046 # the middle's two coordinates
    xdotool mousemove --window "$main" $(engine_middle powerSwitch) click 1
    wait_until 10 other_window || fail "no error box"
    local box
    box=$(printf '0x%x' "$(other_window)")

    kwin_minimise
    wait_until 10 iconic "$main" || fail "KWin did not minimise the window"
    holds 0.7 iconic "$main" || fail "with the error box open, KWin's minimise hid the window"
    activate_icon
    wait_until 10 shown_normally "$main" || fail "an activation did not bring the window back"
    wait_until 10 shown_normally "$box" || fail "an activation did not bring the box back"
    wait_until 10 active "$box" || fail "the box came back without the keyboard"
    xdotool key Return
    wait_until 5 no_other_window || fail "Return did not dismiss the error box"
}

if (($# != 1)) || ! declare -F "case_$1" >/dev/null; then
    echo "usage: $0 sway|sway_xwayland|weston|kwin|kwin_xwayland|kwin_xwayland_modal_box|" \
        "kwin_activation_token|kwin_activation_token_modal_box|kwin_refused_token|" \
        "sway_activation_token|sway_without_ipc" >&2
    exit 2
fi
"case_$1"
echo "PASS: $1"
