#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Reads the engine's facts that the build wrote to the file ENGINE_FACTS (made by
# tests/support/engine_facts.cpp) and checks that each is there and a number, so that a test
# computes what it expects from them and never from numbers of its own:
#   engine_tick_ms engine_alarm_second engine_frame_ms engine_tray_picture_count
#   engine_face_inset                           what the clock face's frames take off each edge
#   engine_window_position=(LEFT TOP)           the frame's outer corner on the screen
#   engine_client_size=(WIDTH HEIGHT)
#   engine_place_NAME=(LEFT TOP WIDTH HEIGHT)   each control in the client area, NAME as in the
#                                               Designer file (switchGroup, powerSwitch, ...)
# Sourced; ends the script with status 1 when a fact is missing.
: "${ENGINE_FACTS:?names the file of the engine facts}"
# The facts the tests take, each with how many numbers it holds; named here also for the
# script checker, which cannot read the written file.
# shellcheck disable=SC2034 # for the scripts that source this
declare engine_tick_ms engine_alarm_second engine_frame_ms engine_tray_picture_count \
    engine_face_inset
# shellcheck disable=SC2034 # for the scripts that source this
declare -a engine_window_position engine_client_size engine_place_timeGroup \
    engine_place_hoursLabel engine_place_minutesLabel engine_place_hoursField \
    engine_place_minutesField engine_place_switchGroup engine_place_powerSwitch \
    engine_place_clockPanel
engine_fact_counts=(engine_tick_ms 1 engine_alarm_second 1 engine_frame_ms 1
    engine_tray_picture_count 1 engine_face_inset 1 engine_window_position 2
    engine_client_size 2 engine_place_timeGroup 4 engine_place_hoursLabel 4
    engine_place_minutesLabel 4 engine_place_hoursField 4 engine_place_minutesField 4
    engine_place_switchGroup 4 engine_place_powerSwitch 4 engine_place_clockPanel 4)
# shellcheck source=/dev/null # written by the build
source "$ENGINE_FACTS" || { echo "FAIL: no engine facts at $ENGINE_FACTS" >&2; exit 1; }
read_engine_fact() {
    local name="$1" count="$2" value all="$1[@]"
    local -a fact=()
    [[ -v "$name" ]] && fact=("${!all}")
    if ((${#fact[@]} != count)); then
        echo "FAIL: $ENGINE_FACTS does not give $name as $count numbers" >&2
        exit 1
    fi
    for value in "${fact[@]}"; do
        [[ "$value" =~ ^[0-9]+$ ]] || { echo "FAIL: $ENGINE_FACTS gives $name as ${fact[*]}" >&2; exit 1; }
    done
    readonly "$name"
}
for ((engine_fact = 0; engine_fact < ${#engine_fact_counts[@]}; engine_fact += 2)); do
    read_engine_fact "${engine_fact_counts[engine_fact]}" "${engine_fact_counts[engine_fact + 1]}"
done
unset engine_fact engine_fact_counts
unset -f read_engine_fact

# The layout's facts in the forms the tests compare with and the tools take:
#   engine_corner_text                  the frame's corner as LEFT,TOP
#   engine_client_text                  the client area as WIDTHxHEIGHT
#   engine_middle NAME                  prints the middle of control NAME as "X Y"
#   engine_geometry NAME                prints its place as WIDTHxHEIGHT+LEFT+TOP (for a crop)
# shellcheck disable=SC2034 # for the scripts that source this
readonly engine_corner_text="${engine_window_position[0]},${engine_window_position[1]}"
# shellcheck disable=SC2034 # for the scripts that source this
readonly engine_client_text="${engine_client_size[0]}x${engine_client_size[1]}"
engine_middle() {
    local -n place="engine_place_$1"
    echo "$((place[0] + place[2] / 2)) $((place[1] + place[3] / 2))"
}
engine_geometry() {
    local -n place="engine_place_$1"
    echo "${place[2]}x${place[3]}+${place[0]}+${place[1]}"
}
