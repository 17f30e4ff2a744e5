#!/usr/bin/env bash
# On a high-density screen the canvas's pixels stay pixels. With GTK's scale factor 2
# (GDK_SCALE=2) and with VELDO_SCALE=3 the game's window is that many times larger and its
# drawing area is the canvas with every pixel a block: the screenshot equals the replayed title's
# canvas enlarged without smoothing. At both scales a click lands on the canvas pixel under the
# pointer, wherever in its block, and at 3 the log window's text is drawn at 3 (its letters have
# edges finer than a block). A bad VELDO_SCALE is named once and ignored.
# Needs a screen larger than the default (VELDO_XVFB_SCREEN, set where the test is registered).
set -uo pipefail
source "$(dirname "$0")/lib.sh"

REPLAY="$VELDO_BUILD/dovuvezuvir-replay"
[ -x "$REPLAY" ] || fail "$REPLAY is not built"
SOURCE=${VELDO_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}

# differing_from_canvas <screenshot> <scale> <canvas png>: how many screen pixels of the drawing area differ
# from the canvas's top 601 x 501 enlarged <scale> times by repeating pixels.
differing_from_canvas() {
  local scale=$2
  convert "$1" -crop "$((601 * scale))x$((501 * scale))+$AREA_X+$AREA_Y" +repage \
    "$ARTIFACTS/$TEST_NAME.area.png"
  convert "$3" -crop 601x501+0+0 +repage -sample "$((100 * scale))%" \
    "$ARTIFACTS/$TEST_NAME.expected.png"
  compare -metric AE "$ARTIFACTS/$TEST_NAME.area.png" "$ARTIFACTS/$TEST_NAME.expected.png" \
    null: 2>&1 >/dev/null | awk '{ printf "%d", $1 }'
}

# area_pixel_is <name> <x> <y> <colour> <scale>: the block of canvas pixel (x, y) has the colour.
area_pixel_is() {
  screenshot "$1"
  [ "$(pixel "$SHOT" $((AREA_X + $2 * $5)) $((AREA_Y + $3 * $5)))" = "$4" ]
}

# with_scale <scale> <command...>: runs the command at that scale, asked for as GTK's scale factor
# (GDK_SCALE) for 2 and with VELDO_SCALE for 3.
with_scale() {
  local scale=$1
  shift
  if ((scale == 2)); then
    GDK_SCALE=2 "$@"
  else
    VELDO_SCALE=$scale "$@"
  fi
}

# ---- The game's title: each canvas pixel a block --------------------------------------------------
(cd "$ARTIFACTS" && exec "$REPLAY" --png "$ARTIFACTS/$TEST_NAME.title.png" \
  "$SOURCE/doc/title.scr") >/dev/null || fail "cannot replay doc/title.scr"
start_game() {
  EVENTS_OUT="$ARTIFACTS/$TEST_NAME.game.out"
  EVENTS_ERR="$ARTIFACTS/$TEST_NAME.game.err"
  (cd "$ARTIFACTS" && exec "$VELDO_BUILD/dovuvezuvir") >"$EVENTS_OUT" 2>"$EVENTS_ERR" &
  GAME_PID=$!
  started_pids+=("$GAME_PID")
}
for scale in 2 3; do
  with_scale "$scale" start_game
  wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
  GRAPHICS=$FOUND_WINDOW
  graphics_area "$scale"
  ((CLIENT_W == 601 * scale)) ||
    fail "at scale $scale the client area is $CLIENT_W pixels wide, not $((601 * scale))"
  wait_until "the title's red disc" area_pixel_is "title-$scale" 245 150 '#FF0000' "$scale"
  title_differs=$(differing_from_canvas "$SHOT" "$scale" "$ARTIFACTS/$TEST_NAME.title.png")
  ((title_differs == 0)) ||
    fail "$title_differs screen pixels differ from the canvas in $scale x $scale blocks ($SHOT)"
  note "scale $scale: the title is the canvas in $scale x $scale blocks ($SHOT)"
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$GAME_PID"
done

# ---- Clicks land on the canvas pixel under the pointer, at 2 and at 3 -------------------------
# click_block <scale> <x> <y> <dx> <dy>: a click on screen pixel (dx, dy) of canvas pixel (x, y)'s
# block.
click_block() { click_at $((AREA_X + $2 * $1 + $4)) $((AREA_Y + $3 * $1 + $5)); }

for scale in 2 3; do
  with_scale "$scale" start_events "scale-$scale"
  graphics_area "$scale"
  ((CLIENT_W == 601 * scale)) ||
    fail "at scale $scale the client area is $CLIENT_W pixels wide, not $((601 * scale))"
  last=$((scale - 1))
  click_block "$scale" 300 250 0 0
  wait_for_line "MOUSE 0 0"
  click_block "$scale" 0 0 0 0
  wait_for_line "MOUSE -300 250"
  click_block "$scale" 600 500 "$last" "$last"
  wait_for_line "MOUSE 300 -250"
  click_block "$scale" 301 249 "$last" 0
  wait_for_line "MOUSE 1 1"
  click_block "$scale" 299 251 0 "$last"
  wait_for_line "MOUSE -1 -1"
  note "scale $scale: clicks land on the canvas pixel under the pointer"

  if ((scale == 3)); then
    # The log window, raised above the graphics window, has the example's lines drawn at 3.
    focus_window "$LOG"
    sleep 0.5
    screenshot log-3
    client_geometry "$LOG"
    # Text in 3 x 3 blocks, as a picture stretched from 1:1 would be, has no edge inside a block;
    # text drawn at 3 has many.
    inside=$(convert "$SHOT" -crop "600x$((CLIENT_H - 6))+$((CLIENT_X + 3))+$((CLIENT_Y + 3))" \
      +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
width = 600
rows = len(data) // (3 * width)
edges = 0
for y in range(rows):
    row = data[y * width * 3:(y + 1) * width * 3]
    for x in range(width - 1):
        if x % 3 != 2 and row[x * 3:x * 3 + 3] != row[x * 3 + 3:x * 3 + 6]:
            edges += 1
print(edges)')
    ((inside > 500)) || fail "the log's text is stretched, not drawn at 3 ($inside edges in blocks)"
    note "VELDO_SCALE=3: the log window's text is drawn at 3 ($SHOT)"
  fi
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$EVENTS_PID"
done

# ---- A bad VELDO_SCALE is named once and ignored -------------------------------------------------
VELDO_SCALE=1.5 start_events bad-scale
graphics_area
((CLIENT_W == 601)) || fail "a bad VELDO_SCALE changed the client width to $CLIENT_W"
grep -q "VELDO_SCALE=1.5 is not a whole number from 1 to 8; ignored" "$EVENTS_ERR" ||
  fail "no message about the bad VELDO_SCALE"
press_keys "$GRAPHICS" ctrl+q
wait_for_exit "$EVENTS_PID"
note "ok"
