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

# The meadow is drawn once a pixel of the grass tile, (1, 0) of frame 8 at twice its size, shows
# its colour at area pixel (2, 64): the top-left tile of the third row.
meadow_drawn() {
  screenshot meadow
  [ "$(pixel "$SHOT" $((AREA_X + 2)) $((AREA_Y + 64)))" = "#60A848" ]
}

start_program live "$WORK" "$PROGRAM"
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
end_recording "$WORK"

REPLAYED="$ARTIFACTS/$TEST_NAME.replayed.png"
(cd "$ARTIFACTS" && "$PROGRAM" --png "$REPLAYED" --log "$ARTIFACTS/$TEST_NAME.replayed.log" --trace \
  "$WORK/VELDO.SCR") || fail "sprites could not replay the recorded walk"
grep -q "^part (.*) 16 x 16 of image critter.png at (.*), scale 3$" \
  "$ARTIFACTS/$TEST_NAME.replayed.log" || fail "the replay drew no ladybird from critter.png"
VISIBLE="$ARTIFACTS/$TEST_NAME.replayed-visible.png"
convert "$REPLAYED" -crop "601x501+0+0" +repage "$VISIBLE"
replay_shows_live "$LIVE" "$VISIBLE"
note "the window showed the pictures as the replay drew them, pixel for pixel"
