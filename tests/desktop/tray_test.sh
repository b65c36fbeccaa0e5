#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop tests of the notification-area icon, one case per run, each on its own virtual display:
#   tray_test.sh CASE    with TUMBLIN (the program) and, for status_notifier, FAKE_WATCHER set.
set -euo pipefail
source "$(dirname "$0")/tray.sh"

# hoursField and minutesField in the client area of the main window.
hours_field=$(engine_geometry hoursField)
minutes_field=$(engine_geometry minutesField)
# The switch's middle, in client coordinates.
read -r -a switch_middle < <(engine_middle powerSwitch)
field() { import -window "$main" -crop "$1" +repage "$DESKTOP_DIR/$2.png" 2>/dev/null; }
differing_pixels() {
    compare -metric AE "$DESKTOP_DIR/$1.png" "$DESKTOP_DIR/$2.png" null: 2>&1 || true
}

xembed_desktop() {
    tray_desktop_start --tray
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    wait_until 30 icon_window >/dev/null || fail "no icon in the notification area"
    icon=$(icon_window)
}

minimise() { xdotool windowminimize "$main"; }

# The icon turns, one picture every frame, through the ball's pictures, shown or hidden alike.
case_animation() {
    xembed_desktop
    icon_turns "$icon" || fail "the icon does not turn while the window is shown"
    local -A seen=()
    local i half_frame
    half_frame=$(printf '%d.%03d' $((engine_frame_ms / 2000)) $((engine_frame_ms / 2 % 1000)))
    # Three looks a picture, half a frame apart and slowed by each look: turns enough to meet
    # nearly every picture.
    for ((i = 0; i < 3 * engine_tray_picture_count; i++)); do
        seen[$(icon_picture "$icon")]=1
        sleep "$half_frame"
    done
    ((${#seen[@]} >= engine_tray_picture_count * 3 / 4 &&
        ${#seen[@]} <= engine_tray_picture_count)) ||
        fail "${#seen[@]} different pictures in $((3 * engine_tray_picture_count)) looks, not" \
            "the $engine_tray_picture_count of the ball"
    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    icon_turns "$icon" || fail "the icon does not turn while the window is hidden"
}

# Minimise hides the window and its taskbar entry; a left double click on the icon brings it
# back where it was, with the focus where it was; a double click while shown does nothing.
case_minimise_restore() {
    xembed_desktop
    xdotool windowactivate --sync "$main"
    xdotool key Tab
    sleep 0.3
    field "$hours_field" hours_before
    field "$minutes_field" minutes_before
    local before
    before=$(position "$main")

    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    icon_turns "$icon" || fail "the icon stopped turning"

    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click did not bring the window back"
    [[ $(position "$main") == "$before" ]] ||
        fail "the window came back at $(position "$main"), not at $before"
    wait_until 15 active "$main" || fail "the window came back inactive"
    sleep 0.3
    field "$hours_field" hours_after
    field "$minutes_field" minutes_after
    # The minutes field has the focus again with its text selected as before: only the caret
    # may differ. The hours field, without the focus, is unchanged.
    [[ $(differing_pixels hours_before hours_after) == 0 ]] ||
        fail "the hours field changed: the focus is not where it was"
    (($(differing_pixels minutes_before minutes_after) <= 30)) ||
        fail "the minutes field lost the focus or its selection"

    click_icon "$icon" 1 2
    holds 0.7 shown_normally "$main" || fail "a double click while shown changed the window"
    [[ $(position "$main") == "$before" ]] || fail "a double click while shown moved the window"
}

# Single clicks of any button, right and middle double clicks and hovering do nothing: no
# menu, no tooltip, and the hidden window stays hidden.
case_clicks() {
    xembed_desktop
    local windows
    windows=$(visible_windows)
    click_icon "$icon" 3
    click_icon "$icon" 1
    holds 0.7 shown_normally "$main" || fail "a click changed the shown window"
    [[ $(visible_windows) == "$windows" ]] || fail "a click opened a window (a menu?)"

    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    windows=$(visible_windows)
    local button
    for button in 1 2 3; do
        click_icon "$icon" "$button"
        sleep 0.5
    done
    click_icon "$icon" 2 2
    sleep 0.5
    click_icon "$icon" 3 2
    xdotool mousemove --window "$icon" 12 12
    holds 1.5 hidden "$main" || fail "a single click or a right or middle double click showed the window"
    [[ $(visible_windows) == "$windows" ]] || fail "a click or hovering opened a window"

    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a left double click did not show the window"
}

# When the notification area's process ends and a new one starts, the icon is back, turning,
# and works.
case_host_restart() {
    xembed_desktop
    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    tray_host_stop
    wait_until 15 no_icon_window || fail "the icon outlived its notification area"
    kill -0 "$APP_PID" || fail "the program ended with its notification area"

    tray_host_start
    wait_until 15 icon_window >/dev/null || fail "the icon did not come back"
    icon=$(icon_window)
    icon_turns "$icon" || fail "the icon came back but does not turn"
    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click on the new icon did nothing"
}

# With no notification area, minimising is a plain minimise: the window keeps its taskbar
# entry. Once a tray appears, the next minimise hides the window.
case_no_host() {
    tray_desktop_start --session-bus
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    minimise
    wait_until 15 iconic "$main" || fail "the window did not minimise, or was hidden"
    holds 0.7 iconic "$main" || fail "with no notification area the window was hidden"

    tray_host_start
    wait_until 15 icon_window >/dev/null || fail "the icon did not appear in the new area"
    icon=$(icon_window)
    wmctrl -i -a "$main"
    wait_until 15 shown_normally "$main" || fail "the window did not come back from its entry"
    minimise
    wait_until 15 hidden "$main" || fail "with an area present, minimising did not hide"
    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click did not show the window"
}

# A window that the window manager maps minimised at start is not hidden, and a double click
# does not restore it; restored from its entry and minimised again, it hides.
case_iconic_start() {
    tray_desktop_start --rules '<application class="tumblin" type="normal"><iconic>yes</iconic></application>' \
        --tray
    tray_app_start
    wait_until 30 iconic "$main" || fail "the window manager did not start the window minimised"
    wait_until 30 icon_window >/dev/null || fail "no icon in the notification area"
    icon=$(icon_window)
    holds 0.7 iconic "$main" || fail "the window started minimised was hidden"
    click_icon "$icon" 1 2
    holds 0.7 iconic "$main" || fail "a double click changed the window started minimised"

    # The rule starts the window minimised; from here on it is mapped like any other.
    configure_window_manager
    openbox --reconfigure
    wmctrl -i -a "$main"
    wait_until 15 shown_normally "$main" || fail "the window did not come back from its entry"
    minimise
    wait_until 15 hidden "$main" || fail "minimising the restored window did not hide it"
    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click did not show the window"
}

# Closing the window ends the program, and the icon leaves the notification area with it.
case_exit() {
    xembed_desktop
    wmctrl -i -c "$main"
    wait_until 15 no_icon_window || fail "the icon stayed in the notification area"
    local status=0
    wait "$APP_PID" || status=$?
    ((status == 0)) || fail "the program ended with status $status"
}

# The program's error box, as the window manager's lists spell it: its window that the window
# manager manages besides the main window (the icon's window is the tray's, not the manager's).
error_box() {
    local window
    for window in $(xdotool search --all --pid "$APP_PID" --name '' 2>/dev/null); do
        window=$(printf '0x%x' "$window")
        if [[ "$window" != "$main" ]] && listed "$window"; then
            echo "$window"
            return 0
        fi
    done
    return 1
}

no_error_box() { ! error_box; }

# Types a text that is no number into the hours field and flips the switch: the error box
# opens. Sets box.
open_error_box() {
    activate "$main"
    xdotool type x
    xdotool mousemove --window "$main" "${switch_middle[@]}" click 1
    wait_until 10 error_box || fail "no error box"
    box=$(error_box)
}

# Minimising the window while its error box is open leaves it a minimised window, not hidden.
minimise_with_box() {
    minimise
    wait_until 15 minimised_or_hidden "$main" || fail "the window did not minimise"
    holds 0.7 iconic "$main" || fail "with the error box open, minimising hid the window"
}
minimised_or_hidden() { iconic "$1" || hidden "$1"; }

# The window and its error box are back, shown normally, and the box has the keyboard: Return
# dismisses it, and the window is active again.
back_with_box() {
    wait_until 15 shown_normally "$main" || fail "$1 did not bring the window back"
    wait_until 15 shown_normally "$box" || fail "$1 did not bring the error box back"
    wait_until 15 active "$box" || fail "the error box came back without the keyboard"
}

dismiss_box() {
    xdotool key Return
    wait_until 5 no_error_box || fail "Return did not dismiss the error box"
    wait_until 15 active "$main" || fail "the window is not active after the error box"
}

# While the error box is open, minimising the window does not hide it: it stays a minimised
# window. A left double click on the icon brings back the window and the box, whatever the
# window manager did with them, also when the box itself was minimised; so does the window's
# taskbar entry. Once the box is gone, minimising hides the window as before.
case_modal_box() {
    xembed_desktop
    open_error_box
    minimise_with_box
    click_icon "$icon" 1 2
    back_with_box "a double click on the icon"

    xdotool windowminimize "$box"
    wait_until 15 iconic "$box" || fail "the error box did not minimise"
    click_icon "$icon" 1 2
    back_with_box "a double click on the icon"

    # Brought back from its taskbar entry instead, the window brings its box along.
    minimise_with_box
    wmctrl -i -a "$main"
    back_with_box "the taskbar entry"
    dismiss_box

    minimise
    wait_until 15 hidden "$main" || fail "after the error box, minimising did not hide"
    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click did not show the window"
}


# The item that registered with the watcher is the program's own, with the properties a host
# reads and no others: no title (a host shows the title on hover where the tooltip is empty), no
# tooltip, no menu, and so no Menu property (the hosts warn about a path with no menu behind
# it); a host reads the properties that are not there as empty, and every one more is the
# host's work at each new picture. Qt's own item would have the application's name as its title.
check_item() {
    wait_until 30 registered || fail "the icon did not register with the watcher"
    item_service=$(registered_item)
    local name value
    for name in Id Category Status Title; do
        value=$(item_property "$name") || fail "the item has no property $name"
        case "$name" in
        Id) [[ "$value" == 'variant string "tumblin"' ]] ;;
        Category) [[ "$value" == 'variant string "ApplicationStatus"' ]] ;;
        Status) [[ "$value" == 'variant string "Active"' ]] ;;
        Title) [[ "$value" == 'variant string ""' ]] ;;
        esac || fail "the item's $name is $value"
    done
    value=$(item org.freedesktop.DBus.Properties.GetAll string:org.kde.StatusNotifierItem) ||
        fail "the item's properties cannot be read at once"
    local keys
    keys=$(awk '/dict entry\(/ { getline; if (match($0, /"[^"]*"/)) print substr($0, RSTART + 1, RLENGTH - 2) }' \
        <<<"$value" | sort | tr '\n' ' ')
    [[ "$keys" == 'Category IconPixmap Id Status Title ' ]] ||
        fail "the item's properties are not those a host needs: $keys"
    # The item may register before its first picture is made: that picture comes soon after.
    wait_until 10 item_shows_small_picture ||
        fail "the item's picture is not one of 16 x 16: $(item_property IconPixmap | head -c 200)"
}
item_shows_small_picture() {
    [[ $(item_property IconPixmap) == 'variant array [ struct { int32 16 int32 16 array of bytes ['* ]]
}

# Where the notification area speaks StatusNotifierItem, it reports a click as an activation and
# never a double click: the activation restores the hidden window. Its other reports do nothing.
# The picture turns, a new one announced every frame. When the area goes away, minimising does
# not hide; when it comes back, the icon registers again.
case_status_notifier() {
    tray_desktop_start --session-bus
    start_watcher
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    check_item
    item_turns || fail "the item's picture does not turn"
    local signals
    signals=$(new_icon_signals 2)
    ((signals >= $(pictures_in 2) / 2 && signals <= $(pictures_in 2) * 11 / 10)) ||
        fail "$signals new pictures announced in 2 s, not about $(pictures_in 2)"

    item_call Activate
    holds 0.7 shown_normally "$main" || fail "an activation while shown changed the window"
    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    item_call ContextMenu
    item_call SecondaryActivate
    item_call Scroll int32:120 string:vertical
    holds 0.7 hidden "$main" || fail "a context or secondary activation or a scroll showed the window"
    item_call Activate
    wait_until 15 shown_normally "$main" || fail "an activation did not show the hidden window"
    wait_until 15 active "$main" || fail "the window came back inactive"
    ! item_property ToolTip >/dev/null 2>&1 || fail "the icon has a tooltip"

    stop_watcher
    wait_until 15 watcher_gone || fail "the fake watcher did not leave the bus"
    minimise
    wait_until 15 iconic "$main" || fail "the window did not minimise, or was hidden"
    holds 0.7 iconic "$main" || fail "with no notification area the window was hidden"

    : >"$DESKTOP_DIR/watcher.out"
    start_watcher
    wait_until 15 registered || fail "the icon did not register with the new watcher"
    wmctrl -i -a "$main"
    wait_until 15 shown_normally "$main" || fail "the window did not come back from its entry"
    minimise
    wait_until 15 hidden "$main" || fail "with the area back, minimising did not hide"
    item_call Activate
    wait_until 15 shown_normally "$main" || fail "an activation did not show the hidden window"
}

# A bar that starts after the program (both started with the session) gets the icon: until it
# is there, with no notification area at all, minimising is a plain minimise; once its watcher
# is on the bus, the icon registers, and an activation brings back the window, minimised as it
# is; minimising then hides it and an activation brings it back again.
case_late_watcher() {
    tray_desktop_start --session-bus
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    minimise
    wait_until 15 iconic "$main" || fail "the window did not minimise, or was hidden"
    holds 0.7 iconic "$main" || fail "with no notification area the window was hidden"

    start_watcher
    check_item
    item_turns || fail "the item's picture does not turn"
    item_call Activate
    wait_until 15 shown_normally "$main" || fail "an activation did not bring back the minimised window"
    wait_until 15 active "$main" || fail "the window came back inactive"
    minimise
    wait_until 15 hidden "$main" || fail "with a watcher come late, minimising did not hide"
    item_call Activate
    wait_until 15 shown_normally "$main" || fail "an activation did not show the hidden window"
    holds 0.5 test "$(registrations)" == 1 || fail "$(registrations) items registered, not one"
}

# With both an XEmbed tray and a watcher, one icon shows at a time: the item while the watcher
# has it, the embedded one while no watcher does. The watcher ends while the window is hidden:
# the tray's icon appears and brings the window back. A new watcher takes the icon over again.
case_watcher_restart() {
    tray_desktop_start --tray --session-bus
    start_watcher
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    check_item
    holds 1 no_icon_window || fail "the tray shows an icon while the watcher has the item"
    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"

    stop_watcher
    wait_until 15 icon_window >/dev/null || fail "no icon in the tray once the watcher had gone"
    icon=$(icon_window)
    icon_turns "$icon" || fail "the tray's icon does not turn"
    click_icon "$icon" 1 2
    wait_until 15 shown_normally "$main" || fail "a double click on the tray's icon did nothing"

    : >"$DESKTOP_DIR/watcher.out"
    start_watcher
    check_item
    wait_until 15 no_icon_window || fail "the tray kept its icon once the new watcher had it"
    minimise
    wait_until 15 hidden "$main" || fail "with the new watcher, minimising did not hide"
    item_call Activate
    wait_until 15 shown_normally "$main" || fail "an activation did not show the hidden window"
    holds 0.5 test "$(registrations)" == 1 || fail "$(registrations) items registered, not one"
}

# The same with a StatusNotifierItem host: its activation brings back the window and the box.
case_status_notifier_modal_box() {
    tray_desktop_start --session-bus
    start_watcher
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    wait_until 30 registered || fail "the icon did not register with the watcher"
    item_service=$(registered_item)
    open_error_box
    minimise_with_box
    item_call Activate
    back_with_box "an activation of the icon"
    dismiss_box
}

# A real notification area from Debian, xfce4-panel, with its own StatusNotifierWatcher and
# host: it shows the program's item, turning; hovering shows no tooltip and a right or middle
# click opens nothing; a left click (the host's activation) brings the hidden window back.
case_xfce_panel() {
    tray_desktop_start --session-bus
    xfce_panel_start
    tray_app_start
    wait_until 30 shown_normally "$main" || fail "the window is not shown at start"
    wait_until 30 watcher_has_items || fail "the icon did not register with the panel's watcher"
    [[ $(watcher_items | wc -l) == 1 ]] || fail "the panel has $(watcher_items | wc -l) items"
    item_service=$(watcher_items)
    [[ $(item_property Title) == 'variant string ""' ]] || fail "the item has a title"
    local panel spot=()
    panel=$(xfce_panel_window)
    wait_until 15 panel_icon_box "$panel" || fail "the panel shows no icon"
    read -ra spot < <(panel_icon_box "$panel")
    local previous current changes=0 i
    previous=$(panel_picture "$panel")
    for ((i = 0; i < 12; i++)); do
        sleep "$frame_seconds"
        current=$(panel_picture "$panel")
        [[ "$current" != "$previous" ]] && changes=$((changes + 1))
        previous=$current
    done
    ((changes >= 8)) || fail "the panel's icon changed $changes times in 12 looks: it does not turn"

    # The pointer rests on the icon for longer than a tooltip takes to come up.
    local windows
    windows=$(mapped_windows)
    xdotool mousemove --window "$panel" "${spot[@]}"
    sleep 2
    [[ $(mapped_windows) == "$windows" ]] ||
        fail "hovering over the icon opened a window (a tooltip): $(comm -13 <(echo "$windows") <(mapped_windows) | xargs -r -n1 xwininfo -id | grep xwininfo)"
    xdotool mousemove 500 300

    minimise
    wait_until 15 hidden "$main" || fail "minimising did not hide the window"
    windows=$(mapped_windows)
    local button
    for button in 3 2; do
        xdotool mousemove --window "$panel" "${spot[@]}" click "$button"
        sleep 0.5
    done
    xdotool key Escape
    holds 0.7 hidden "$main" || fail "a right or middle click showed the window"
    [[ $(mapped_windows) == "$windows" ]] || fail "a right or middle click opened a window (a menu?)"
    xdotool mousemove --window "$panel" "${spot[@]}" click 1
    wait_until 15 shown_normally "$main" || fail "a click on the panel's icon did not show the window"
    wait_until 15 active "$main" || fail "the window came back inactive"
}

if [[ $# != 1 ]] || ! declare -F "case_$1" >/dev/null; then
    echo "usage: $0 animation|minimise_restore|clicks|host_restart|no_host|iconic_start|exit|status_notifier|late_watcher|watcher_restart|xfce_panel|modal_box|status_notifier_modal_box" >&2
    exit 2
fi
"case_$1"
echo "PASS: $1"
