#!/usr/bin/env bash
# Record live, replay headless: a game recorded in a real window and replayed by
# dovuvezuvir-replay ends on the very picture the window showed. The game runs in an empty
# directory; Ctrl+R on the title starts the recording, a click starts play, and a few seconds of
# play follow with clicks on the field, one aimed at a fly while the game is halted, and on the
# spawn button. Then Ctrl+H, and once no tick can be pending a screenshot; Ctrl+R ends the
# recording and Ctrl+Q the game. The replay's final canvas, in its visible 601 x 501 part, must
# equal the screenshot's drawing area pixel for pixel.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

RED='#FF0000'
REPLAY=$VELDO_BUILD/dovuvezuvir-replay
[ -x "$VELDO_BUILD/dovuvezuvir" ] || fail "$VELDO_BUILD/dovuvezuvir is not built"
[ -x "$REPLAY" ] || fail "$REPLAY is not built"

WORK=$(mktemp -d)
trap 'stop_started_programs; rm -rf "$WORK"' EXIT
SCRIPT_FILE=$WORK/VELDO.SCR

area_pixel_is() {
  screenshot "$1"
  [ "$(pixel "$SHOT" $((AREA_X + $2)) $((AREA_Y + $3)))" = "$4" ]
}
# The first red pixel of the field (a fly's eye), in area pixels: sets EYE_X, EYE_Y.
find_fly_eye() {
  local at
  at=$(convert "$AREA_SHOT" -crop "601x470+0+30" +repage -depth 8 txt:- |
    grep -m1 -i "$RED" | cut -d: -f1)
  [ -n "$at" ] || return 1
  EYE_X=${at%,*}
  EYE_Y=$((${at#*,} + 30))
}

# ---- Recording a game in a real window -------------------------------------------------------------
start_program game "$WORK" "$VELDO_BUILD/dovuvezuvir"
wait_until "the title's red disc" area_pixel_is title 245 150 "$RED"

press_keys "$GRAPHICS" ctrl+r
sleep 0.3
click_area 300 400
wait_until "the play frame" area_pixel_is play 1 13 "$RED"
sleep 1
click_area 150 300 # a swing at canvas (-150, -50)
sleep 0.4
click_area 34 13 # the spawn button, canvas (-266, 237)
sleep 0.4
click_area 450 200 # during the cooldown: ignored, but still an event and a frame
sleep 0.5

# Halted, the flies stand still: a swing at a fly's eye hits it.
press_keys "$GRAPHICS" ctrl+h
wait_until "the halted picture to settle" settled halted
find_fly_eye || fail "no fly on the field to aim at ($AREA_SHOT)"
note "aiming at a fly's eye at area pixel ($EYE_X, $EYE_Y)"
click_area "$EYE_X" "$EYE_Y"
sleep 0.3
press_keys "$GRAPHICS" ctrl+a
sleep 1.5 # the swatted fly falls and sheds debris
click_area 34 13
sleep 0.3
click_area 400 350
sleep 0.7

press_keys "$GRAPHICS" ctrl+h
wait_until "the final picture to settle" settled live
LIVE=$AREA_SHOT
note "live picture: $LIVE"

end_recording "$WORK"
mouse_lines=$(grep -c '^VELDO_MOUSE(' "$SCRIPT_FILE")
((mouse_lines == 7)) ||
  fail "the recording holds $mouse_lines clicks, not 7 ($ARTIFACTS/$TEST_NAME.VELDO.SCR)"
ticks=$(awk -F'[()]' '/^VELDO_PERIODIC/ { sum += $2 } END { print sum + 0 }' "$SCRIPT_FILE")
note "recorded $(wc -l <"$SCRIPT_FILE") lines: $mouse_lines clicks and $ticks ticks"

# ---- Replaying it headless ---------------------------------------------------------------------------
REPLAYED="$ARTIFACTS/$TEST_NAME.replayed.png"
rm -f "$REPLAYED"
(cd "$ARTIFACTS" && "$REPLAY" --png "$REPLAYED" --log "$ARTIFACTS/$TEST_NAME.replayed.log" \
  "$SCRIPT_FILE") || fail "dovuvezuvir-replay failed on the recorded script"
# The replay's picture is what the window shows: the same 601 x 501 as the screenshot's area.
[ "$(identify -format '%wx%h' "$REPLAYED")" = 601x501 ] || fail "the replayed picture is not 601x501"
grep -q '^white text at (-100,231), "Score: [1-9]' "$ARTIFACTS/$TEST_NAME.replayed.log" ||
  fail "the replayed game scored nothing, though a swing was aimed at a fly"

replay_shows_live "$LIVE" "$REPLAYED"
note "the replay equals the live picture, pixel for pixel"
