#!/usr/bin/env bash
# Windows ending the session (log-off, shut-down: WM_QUERYENDSESSION and WM_ENDSESSION, as
# `wineboot --end-session` sends them) ends the Windows game under Wine through the kit's close:
# status 0, and a recording keeps everything, the run of ticks still being counted included.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

script_written() { [ -s "$WORK/VELDO.SCR" ]; }

start_game endsession
press_keys "$GRAPHICS" ctrl+r
graphics_area
click_at $((AREA_X + 300)) $((AREA_Y + 350))
wait_until "the recording's first line" script_written
sleep 0.5
WINEPREFIX=$VELDO_WINDOWS_BUILD/wine WINEDEBUG=-all timeout 60 wineboot --end-session ||
  fail "wineboot could not end the session"
game_ends_with 0
tr -d '\r' <"$WORK/VELDO.SCR" | tail -n1 | grep -q "^VELDO_PERIODIC([1-9][0-9]*);$" ||
  fail "the recording lacks the ticks counted when the session ended: $(tail -n2 "$WORK/VELDO.SCR")"
note "ok"
