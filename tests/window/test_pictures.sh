#!/usr/bin/env bash
# Pictures in a real window: the sprites example, started from an empty directory, finds its sprite
# sheet beside its program and shows the meadow and the ladybird drawn from it. A walk recorded
# there (Ctrl+R, two clicks, Ctrl+H once the ladybird has stopped) and replayed headless by the
# program itself ends on the very picture the window showed, pixel for pixel: the window shows
# the pictures as the kit drew them.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

PROGRAM=$VELDO_BUILD/examples/sprites
[ -x "$PROGRAM" ] || fail "$PROGRAM is not built"
[ -f "$VELDO_BUILD/examples/critter.png" ] || fail "critter.png is not beside $PROGRAM"

WORK=$(mktemp -d)
trap 'stop_started_programs; rm -rf "$WORK"' EXIT

click_area() { click_at $((AREA_X + $1)) $((AREA_Y + $2)); }
area_shot() {
  screenshot "$1-screen"
  AREA_SHOT="$ARTIFACTS/$TEST_NAME.$1.png"
  convert "$SHOT" -crop "601x501+$AREA_X+$AREA_Y" +repage "$AREA_SHOT" ||
    fail "cannot crop the drawing area from $SHOT"
}
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print $1}'; }
settled() {
  area_shot "$1-a"
  local first=$AREA_SHOT
  sleep 0.3
  area_shot "$1"
  [ "$(differing "$first" "$AREA_SHOT")" = 0 ]
}
# The meadow is drawn once a pixel of the grass tile, (1, 0) of frame 8 at twice its size, shows
# its colour at area pixel (2, 64): the top-left tile of the third row.
meadow_drawn() {
  screenshot meadow
  [ "$(pixel "$SHOT" $((AREA_X + 2)) $((AREA_Y + 64)))" = "#60A848" ]
}

EVENTS_OUT="$ARTIFACTS/$TEST_NAME.out"
EVENTS_ERR="$ARTIFACTS/$TEST_NAME.err"
(cd "$WORK" && exec "$PROGRAM") >"$EVENTS_OUT" 2>"$EVENTS_ERR" &
PROGRAM_PID=$!
started_pids+=("$PROGRAM_PID")
wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
GRAPHICS=$FOUND_WINDOW
graphics_area
wait_until "the meadow drawn from critter.png" meadow_drawn

press_keys "$GRAPHICS" ctrl+r
sleep 0.3
click_area 450 350 # canvas (150, -100)
sleep 1.2
click_area 100 150 # canvas (-200, 100): it turns and walks left
sleep 3.5
press_keys "$GRAPHICS" ctrl+h
wait_until "the picture to settle" settled live
LIVE=$AREA_SHOT
press_keys "$GRAPHICS" ctrl+r
sleep 0.3
press_keys "$GRAPHICS" ctrl+q
wait_for_exit "$PROGRAM_PID"
((EXIT_STATUS == 0)) || fail "sprites ended with status $EXIT_STATUS after Ctrl+Q"
[ -s "$WORK/VELDO.SCR" ] || fail "no VELDO.SCR was recorded in $WORK"
cp "$WORK/VELDO.SCR" "$ARTIFACTS/$TEST_NAME.VELDO.SCR"

REPLAYED="$ARTIFACTS/$TEST_NAME.replayed.png"
(cd "$ARTIFACTS" && "$PROGRAM" --png "$REPLAYED" --log "$ARTIFACTS/$TEST_NAME.replayed.log" --trace \
  "$WORK/VELDO.SCR") || fail "sprites could not replay the recorded walk"
grep -q "^part (.*) 16 x 16 of image critter.png at (.*), scale 3$" \
  "$ARTIFACTS/$TEST_NAME.replayed.log" || fail "the replay drew no ladybird from critter.png"
VISIBLE="$ARTIFACTS/$TEST_NAME.replayed-visible.png"
convert "$REPLAYED" -crop "601x501+0+0" +repage "$VISIBLE"
difference=$(differing "$LIVE" "$VISIBLE")
if [ "$difference" != 0 ]; then
  compare "$LIVE" "$VISIBLE" "$ARTIFACTS/$TEST_NAME.difference.png" 2>/dev/null
  fail "the replay differs from the window's picture in $difference pixels" \
    "(live $LIVE, replayed $VISIBLE)"
fi
note "the window showed the pictures as the replay drew them, pixel for pixel"
