# Helpers for the tests of the Windows programs' real windows under Wine, sourced after
# tests/window/lib.sh by each tests/windows/test_*.sh. They run under
# tests/window/run_under_xvfb.sh; VELDO_BUILD names the Linux build (its replay tool draws the
# pictures the Windows windows must show) and VELDO_WINDOWS_BUILD the Windows one (built with its
# tests, which gives the Wine wrapper and the menu probe).

VELDO_WINDOWS_BUILD=${VELDO_WINDOWS_BUILD:?VELDO_WINDOWS_BUILD must name the Windows build}
WINE_RUN=$VELDO_WINDOWS_BUILD/wine-run
LINUX_REPLAY=$VELDO_BUILD/dovuvezuvir-replay
PNG_TOOL=$(cd "$(dirname "${BASH_SOURCE[0]}")/../replay" && pwd)/png.py
[ -x "$WINE_RUN" ] || fail "$WINE_RUN is missing (the Windows build is made with its tests)"
[ -x "$LINUX_REPLAY" ] || fail "$LINUX_REPLAY is not built"

GAME_PID=""
# Every program of the build's Wine prefix ends with the test, whatever it did.
stop_wine() {
  stop_started_programs
  WINEPREFIX=$VELDO_WINDOWS_BUILD/wine wineserver -k 2>/dev/null
}
trap stop_wine EXIT

# The prefix is made by the first program run in it, which can take a while on a loaded machine;
# it is made before any window is waited for.
"$WINE_RUN" cmd /c exit 0 >/dev/null 2>&1 || fail "Wine cannot run a program in its prefix"

# start_game <run name> [script [program]]: starts dovuvezuvir.exe (or another program of the
# build) under Wine in a fresh working folder, $WORK (the script, if given, is its VELDO.SCR
# there), and waits for both its windows; GRAPHICS and LOG are their X windows.
start_game() {
  WORK=$ARTIFACTS/$TEST_NAME.$1
  EVENTS_OUT=$WORK.out
  EVENTS_ERR=$WORK.err
  rm -rf "$WORK"
  mkdir -p "$WORK"
  [ -z "${2:-}" ] || cp "$2" "$WORK/VELDO.SCR"
  (cd "$WORK" && exec "$WINE_RUN" "$VELDO_WINDOWS_BUILD/${3:-dovuvezuvir.exe}") >"$EVENTS_OUT" \
    2>"$EVENTS_ERR" &
  GAME_PID=$!
  started_pids+=("$GAME_PID")
  wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
  GRAPHICS=$FOUND_WINDOW
  wait_until "the window \"VELDO Text\"" find_window "VELDO Text"
  LOG=$FOUND_WINDOW
}

# shows_picture <png>: whether the drawing area shows the top 601 x 501 of the picture now.
shows_picture() {
  area_shot now
  python3 "$PNG_TOOL" same "$1" "$AREA_SHOT" 601 501 >/dev/null
}

# picture_still: whether the drawing area shows the same picture twice, a third of a second apart
# (on a loaded machine a key may take a moment to reach the game).
picture_still() {
  area_shot still-1
  local first=$ARTIFACTS/$TEST_NAME.still-first.png
  mv "$AREA_SHOT" "$first"
  sleep 0.3
  area_shot still-2
  python3 "$PNG_TOOL" same "$first" "$AREA_SHOT" 601 501 >/dev/null
}

# linux_replay <script> <png>: the Linux replay tool's final picture of the script.
linux_replay() {
  "$LINUX_REPLAY" --png "$2" "$1" 2>/dev/null || fail "the Linux replay tool failed on $1"
}

# probe <title>: the window's client size and menu, as Windows shows them (tests/windows/
# menu_probe.cpp), in PROBED.
probe() {
  PROBED=$("$WINE_RUN" "$VELDO_WINDOWS_BUILD/tests/menu_probe.exe" "$1" 2>/dev/null | tr -d '\r')
}

# game_ends_with <status>: waits for the game to end and checks its exit status.
game_ends_with() {
  wait_for_exit "$GAME_PID"
  ((EXIT_STATUS == $1)) || fail "the game ended with status $EXIT_STATUS, not $1"
}
