#!/usr/bin/env bash
# A program of one's own, built from the portable zip alone: the zip unpacked into a folder of its
# own, the one command of its BUILDING.txt (read from there, as a reader would copy it) builds
# examples/events with the cross compiler, and the program it makes works under Wine: both windows,
# the ticks it reports, a click at the canvas's centre reported as (0, 0), and Ctrl+Q ending it
# with status 0.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

shopt -s nullglob
zips=("$VELDO_WINDOWS_BUILD"/dovuvezuvir-*-windows-x64.zip)
((${#zips[@]} == 1)) || fail "no single zip in $VELDO_WINDOWS_BUILD (make windows-package)"
unpacked=$(mktemp -d)
trap 'stop_wine; rm -rf "$unpacked"' EXIT
python3 -m zipfile -e "${zips[0]}" "$unpacked" || fail "cannot unpack ${zips[0]}"
folder=$(basename "${zips[0]}" -windows-x64.zip)
[ -f "$unpacked/$folder/BUILDING.txt" ] || fail "the zip holds no $folder/BUILDING.txt"

command=$(tr -d '\r' <"$unpacked/$folder/BUILDING.txt" | sed -n 's/^ \+\(x86_64-w64-mingw32-g++-posix .*\)$/\1/p')
(($(grep -c . <<<"$command") == 1)) || fail "BUILDING.txt gives no single command: $command"
program=$(sed -n 's/.* -o \([^ ]*\).*/\1/p' <<<"$command")
[ -n "$program" ] || fail "the command names no program: $command"
(cd "$unpacked/$folder" && bash -c "$command") || fail "the command of BUILDING.txt failed: $command"
[ -s "$unpacked/$folder/$program" ] || fail "the command made no $program"
note "BUILDING.txt's command builds $program from the zip alone"

EVENTS_OUT=$ARTIFACTS/$TEST_NAME.out
EVENTS_ERR=$ARTIFACTS/$TEST_NAME.err
(cd "$unpacked/$folder" && exec "$WINE_RUN" "./$program") >"$EVENTS_OUT" 2>"$EVENTS_ERR" &
GAME_PID=$!
started_pids+=("$GAME_PID")
# A Windows program's lines end with CR LF.
reported() { tr -d '\r' <"$EVENTS_OUT" | grep -q -x -- "$1"; }
wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
GRAPHICS=$FOUND_WINDOW
wait_until "the window \"VELDO Text\"" find_window "VELDO Text"
wait_until "the line PERIODIC" reported PERIODIC
graphics_area
click_at $((AREA_X + 300)) $((AREA_Y + 250))
wait_until "the line \"MOUSE 0 0\"" reported "MOUSE 0 0"
press_keys "$GRAPHICS" ctrl+q
wait_until "the line QUIT" reported QUIT
game_ends_with 0
note "ok"
