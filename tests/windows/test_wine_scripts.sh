#!/usr/bin/env bash
# Scripts between the Windows game under Wine and the Linux programs. A game recorded in the
# Windows game (Ctrl+R, real clicks) and ended with the close box (status 0) leaves its script,
# which the Linux replay tool replays to the Windows window's final picture. A script recorded on
# Linux, played back in the Windows game (Ctrl+P), ends on the Linux replay tool's picture.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

# click_close_box <window>: the rightmost button of the window's title bar.
click_close_box() {
  client_geometry "$1"
  ((FRAME_TOP > 0)) || fail "window $1 has no title bar"
  click_at $((CLIENT_X + CLIENT_W + FRAME_RIGHT - 11)) $((CLIENT_Y - FRAME_TOP / 2))
}
script_written() { [ -s "$WORK/VELDO.SCR" ]; }
title=$ARTIFACTS/$TEST_NAME.title.linux.png
linux_replay "$(dirname "$0")/../../doc/title.scr" "$title"

# Recorded on Windows: the title screen's click, a second of play, a swing, and Ctrl+H.
start_game record
wait_until "the title screen" shows_picture "$title"
press_keys "$GRAPHICS" ctrl+r
graphics_area
click_at $((AREA_X + 300)) $((AREA_Y + 350))
wait_until "the recording's first line" script_written
sleep 1
click_at $((AREA_X + 250)) $((AREA_Y + 300))
sleep 0.5
press_keys "$GRAPHICS" ctrl+h
wait_until "the game to stand still after Ctrl+H" picture_still
area_shot windows-final
windows_final=$AREA_SHOT
click_close_box "$GRAPHICS"
game_ends_with 0
grep -q "^VELDO_MOUSE(" "$WORK/VELDO.SCR" || fail "the recording holds no click"
tail -n1 "$WORK/VELDO.SCR" | grep -q "^VELDO_" || fail "the recording's last line is incomplete"
note "the recording survives the close box, which ends the game with status 0"

linux_replay "$WORK/VELDO.SCR" "$ARTIFACTS/$TEST_NAME.linux-final.png"
difference=$(python3 "$PNG_TOOL" same "$ARTIFACTS/$TEST_NAME.linux-final.png" "$windows_final" \
  601 501) || fail "the Linux replay of the Windows recording ends elsewhere: $difference"
note "the Linux replay tool replays the Windows recording to the Windows window's picture"

# Recorded on Linux: a golden script, played back in the Windows game from its title screen.
golden=$(dirname "$0")/../data/golden/first-flies.scr
linux_final=$ARTIFACTS/$TEST_NAME.golden-linux.png
linux_replay "$golden" "$linux_final"
start_game playback "$golden"
wait_until "the title screen" shows_picture "$title"
press_keys "$GRAPHICS" ctrl+p
wait_until "the Windows game to end the Linux script on the Linux picture" \
  shows_picture "$linux_final"
press_keys "$GRAPHICS" ctrl+q
game_ends_with 0
note "ok"
