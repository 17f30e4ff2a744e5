#!/usr/bin/env bash
# The Windows programs at the system's DPI under Wine (its LogPixels), aware of it by their
# manifest: at 96, 144, 192 and 288 dpi, and with VELDO_SCALE=2 at 96, the graphics window's
# client area is the canvas 1, 2, 2, 3 and 2 times larger, and its drawing area is the Linux
# replay tool's title enlarged without smoothing (each canvas pixel a block of one colour). At 384
# dpi, where four times the canvas does not fit the screen's height, it is three times larger. A
# click anywhere in a canvas pixel's block lands on that pixel, and at 288 the log window's text
# is drawn at 3, not stretched.
# The DPI is set in a Wine prefix of this test's own, so that every other test keeps 96. Needs a
# screen larger than the default (VELDO_XVFB_SCREEN, set where the test is registered).
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
DPI_PREFIX=$VELDO_WINDOWS_BUILD/wine-dpi
# start_game and the helpers below run the programs through this wrapper, in that prefix.
WINE_RUN=$ARTIFACTS/$TEST_NAME.wine-run
printf '#!/bin/sh\nexec bash "%s" "%s" "$@"\n' "$SOURCE/tools/windows/wine-run.sh" "$DPI_PREFIX" \
  >"$WINE_RUN"
chmod +x "$WINE_RUN"
trap 'stop_wine; WINEPREFIX=$DPI_PREFIX wineserver -k 2>/dev/null' EXIT
"$WINE_RUN" cmd /c exit 0 >/dev/null 2>&1 || fail "Wine cannot make the prefix $DPI_PREFIX"

# set_dpi <dpi>: the DPI the programs started next are shown at.
set_dpi() {
  "$WINE_RUN" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1 || fail "cannot set Wine's DPI to $1"
}

title=$ARTIFACTS/$TEST_NAME.title.linux.png
linux_replay "$SOURCE/doc/title.scr" "$title"

# client_is <scale>: the graphics window's client area is the canvas's 601 x 501 at that scale,
# below a menu bar; sets AREA_X and AREA_Y.
client_is() {
  graphics_area "$1"
  ((CLIENT_W == 601 * $1)) ||
    fail "at scale $1 the client area is $CLIENT_W pixels wide, not $((601 * $1))"
  local menu_bar=$((CLIENT_H - 501 * $1))
  ((menu_bar > 0 && menu_bar < 40 * $1)) ||
    fail "at scale $1 the window is $CLIENT_H pixels high: not 501 x $1 below a menu bar"
}

# title_in_blocks <scale> <name>: a screenshot's drawing area is the title's canvas enlarged
# <scale> times by repeating pixels; DIFFERING says how many screen pixels differ.
title_in_blocks() {
  screenshot "$2"
  local area=$ARTIFACTS/$TEST_NAME.$2.area.png expected=$ARTIFACTS/$TEST_NAME.expected-$1.png
  convert "$SHOT" -crop "$((601 * $1))x$((501 * $1))+$AREA_X+$AREA_Y" +repage "$area"
  convert "$title" -crop 601x501+0+0 +repage -sample "$((100 * $1))%" "$expected"
  DIFFERING=$(compare -metric AE "$area" "$expected" null: 2>&1 >/dev/null | awk '{ printf "%d", $1 }')
  [ "$DIFFERING" = 0 ]
}

# title_at <dpi> <scale> [VELDO_SCALE]: the game's title at that DPI is shown at that scale.
title_at() {
  set_dpi "$1"
  local name=title-$1${3:+-veldo-$3}
  VELDO_SCALE=${3:-} start_game "$name"
  client_is "$2"
  wait_until "the title in $2 x $2 blocks at $1 dpi" title_in_blocks "$2" "$name"
  note "$1 dpi${3:+ and VELDO_SCALE=$3}: the title is the canvas in $2 x $2 blocks ($SHOT)"
  press_keys "$GRAPHICS" ctrl+q
  game_ends_with 0
}

# start_events_at <dpi> [VELDO_SCALE]: starts events.exe, which prints each click's canvas
# position, at that DPI and waits for its first tick.
start_events_at() {
  set_dpi "$1"
  WORK=$ARTIFACTS/$TEST_NAME.events-$1${2:+-veldo-$2}
  EVENTS_OUT=$WORK.out
  EVENTS_ERR=$WORK.err
  mkdir -p "$WORK"
  (cd "$WORK" && VELDO_SCALE=${2:-} exec "$WINE_RUN" "$VELDO_WINDOWS_BUILD/events.exe") \
    >"$EVENTS_OUT" 2>"$EVENTS_ERR" &
  EVENTS_PID=$!
  started_pids+=("$EVENTS_PID")
  wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
  GRAPHICS=$FOUND_WINDOW
  wait_until "the window \"VELDO Text\"" find_window "VELDO Text"
  LOG=$FOUND_WINDOW
  wait_until "the line \"PERIODIC\" from the program" grep -q PERIODIC "$EVENTS_OUT"
}

# The events example reports a click as its offset from the canvas's centre (300, 250).
# click_block <scale> <x> <y> <dx> <dy>: a click on screen pixel (dx, dy) of canvas pixel (x, y)'s
# block; clicked <x> <y>: its report.
click_block() { click_at $((AREA_X + $2 * $1 + $4)) $((AREA_Y + $3 * $1 + $5)); }
reported() { tr -d '\r' <"$EVENTS_OUT" | grep -q -x -- "$1"; }
clicked() { wait_until "the line \"MOUSE $1 $2\" from the program" reported "MOUSE $1 $2"; }

# clicks_at <dpi> <scale> [VELDO_SCALE]: clicks at the corners of blocks land on their pixels.
clicks_at() {
  start_events_at "$1" "${3:-}"
  client_is "$2"
  local last=$(($2 - 1))
  click_block "$2" 300 250 0 0
  clicked 0 0
  click_block "$2" 0 0 0 0
  clicked -300 250
  click_block "$2" 600 500 "$last" "$last"
  clicked 300 -250
  click_block "$2" 301 249 "$last" 0
  clicked 1 1
  click_block "$2" 299 251 0 "$last"
  clicked -1 -1
  note "$1 dpi${3:+ and VELDO_SCALE=$3}: clicks land on the canvas pixel under the pointer"
}

# log_drawn_at_3: the log window's text, raised above the graphics window, has edges inside
# 3 x 3 blocks, which text stretched from 1:1 would not have.
log_drawn_at_3() {
  focus_window "$LOG"
  client_geometry "$LOG"
  wait_until "the log window's text" log_has_edges
  note "288 dpi: the log window's text is drawn at 3 ($SHOT)"
}
log_has_edges() {
  screenshot log-288
  local inside
  inside=$(convert "$SHOT" -crop "600x$((CLIENT_H - 6))+$((CLIENT_X + 3))+$((CLIENT_Y + 3))" \
    +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
width = 600
edges = 0
for y in range(len(data) // (3 * width)):
    row = data[y * width * 3:(y + 1) * width * 3]
    edges += sum(1 for x in range(width - 1)
                 if x % 3 != 2 and row[x * 3:x * 3 + 3] != row[x * 3 + 3:x * 3 + 6])
print(edges)')
  ((inside > 500))
}

quit_events() {
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$EVENTS_PID"
  ((EXIT_STATUS == 0)) || fail "events.exe ended with status $EXIT_STATUS"
}

title_at 96 1
clicks_at 96 1
quit_events

title_at 144 2
title_at 192 2
clicks_at 192 2
quit_events

title_at 288 3
clicks_at 288 3
log_drawn_at_3
quit_events

title_at 96 2 2
clicks_at 96 2 2
quit_events

set_dpi 384
start_game room-384
client_is 3
note "384 dpi: four times the canvas does not fit the screen; it is shown three times larger"
press_keys "$GRAPHICS" ctrl+q
game_ends_with 0
note "ok"
