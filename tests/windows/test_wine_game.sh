#!/usr/bin/env bash
# The Windows game's real windows under Wine: both windows with their titles, the title screen
# pixel for pixel as the Linux replay tool draws it, a click starting play, Ctrl+H holding the
# game with no pixel changing for a second, and Ctrl+Q ending it with status 0.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

title=$ARTIFACTS/$TEST_NAME.title.linux.png
linux_replay "$(dirname "$0")/../../doc/title.scr" "$title"

start_game play
probe "VELDO Graphics"
grep -qx "client 601x501" <<<"$PROBED" || fail "the graphics window's client area is not 601 x 501: $PROBED"
probe "VELDO Text"
grep -q "^client " <<<"$PROBED" || fail "the log window cannot be read: $PROBED"
note "both windows are there with their titles"

wait_until "the title screen, as the Linux replay tool draws it" shows_picture "$title"
note "the title screen is the Linux one, pixel for pixel"

graphics_area
click_at $((AREA_X + 300)) $((AREA_Y + 350))
still_title() { shows_picture "$title"; }
wait_until "the click to leave the title screen" eval '! still_title'
area_shot playing-1
first=$AREA_SHOT
moving() {
  area_shot playing-2
  ! python3 "$PNG_TOOL" same "$first" "$AREA_SHOT" 601 501 >/dev/null
}
wait_until "the play screen to move" moving
note "a click starts play"

press_keys "$GRAPHICS" ctrl+h
wait_until "the game to stand still after Ctrl+H" picture_still
area_shot held-1
held=$AREA_SHOT
sleep 1
area_shot held-2
python3 "$PNG_TOOL" same "$held" "$AREA_SHOT" 601 501 >/dev/null ||
  fail "the picture changed within a second of Ctrl+H"
note "Ctrl+H holds the game"

press_keys "$GRAPHICS" ctrl+q
game_ends_with 0
note "ok"
