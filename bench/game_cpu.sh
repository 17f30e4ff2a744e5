#!/usr/bin/env bash
# CPU use of the game in a real window under Xvfb, halted and at full load. Goals: halted under 1%
# of one core, at full load at most 5%, and the Windows game under Wine within 2x of the Linux
# game.
#
# 1. The play-loop benchmark in a real window (bench/play --window): exactly 50 flies, 200 debris
#    particles and both announcements, for ten seconds of 25 ms ticks; it measures its own CPU.
# 2. The game itself, as a player drives it: clicked into play, halted with Ctrl+H and sampled
#    from /proc for ten seconds, set running again, filled to 50 flies with the spawn button, and
#    sampled for ten seconds more.
# 3. Given a Windows build (made with its tests, which gives its Wine wrapper), the Windows game
#    under Wine, driven and sampled in the same way in the same run; at full load, its CPU is
#    given as a ratio to the Linux game's, alone and with Wine's server (which does part of what
#    the kernel does for a program on Windows).
#
# Usage: bench/game_cpu.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]
#   (default: build, no Windows build; starts its own Xvfb and window manager)
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
export VELDO_BUILD=${VELDO_BUILD:-$(cd "${1:-build}" && pwd)}
if [ -n "${2:-}" ]; then
  export VELDO_WINDOWS_BUILD=${VELDO_WINDOWS_BUILD:-$(cd "$2" && pwd)}
fi
if [ -z "${GAME_CPU_UNDER_XVFB:-}" ]; then
  GAME_CPU_UNDER_XVFB=1 exec bash "$source_dir/tests/window/run_under_xvfb.sh" "$0"
fi
source "$source_dir/tests/window/lib.sh"

# utime + stime of a process, in clock ticks (0 once it is gone), counted after the command name,
# which may hold spaces.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ t = $12 + $13 } END { print t + 0 }'; }
ticks_per_second=$(getconf CLK_TCK)
# Our own X server: the one run_under_xvfb.sh started beside this script (other programs on the
# machine may run X servers of their own).
xserver=$(pgrep -P "$PPID" Xvfb || true)

# sample <pid>...: the share of one core, in percent, that each process used over ten seconds, in
# SHARES (in the order given).
sample() {
  local pid start=() end=()
  for pid in "$@"; do start+=("$(cpu_ticks "$pid")"); done
  local time_start time_end
  time_start=$(date +%s.%N)
  sleep 10
  time_end=$(date +%s.%N)
  for pid in "$@"; do end+=("$(cpu_ticks "$pid")"); done
  SHARES=()
  local i
  for i in "${!start[@]}"; do
    SHARES+=("$(awk -v t="$((end[i] - start[i]))" -v hz="$ticks_per_second" -v t0="$time_start" \
      -v t1="$time_end" 'BEGIN { printf "%.2f", 100 * t / hz / (t1 - t0) }')")
  done
}

# Wine's server for the Windows build's prefix: the one whose folder is named after the prefix's
# device and inode.
wine_server() {
  local prefix=$VELDO_WINDOWS_BUILD/wine pid
  local folder
  folder=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
  for pid in $(pgrep -x 'wineserver(64)?'); do
    [ "$(basename "$(readlink "/proc/$pid/cwd")")" = "$folder" ] && echo "$pid" && return
  done
  echo 0
}

# measure_game <name> <command...>: drives the game the command starts (in a working folder of its
# own) and prints its figures; sets FULL_LOAD (the game's share at full load) and SERVER_LOAD
# (Wine's server's, 0 for a Linux game).
measure_game() {
  local name=$1
  shift
  local work=$ARTIFACTS/game_cpu.$name
  mkdir -p "$work"
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  local game=$!
  started_pids+=("$game")
  wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
  GRAPHICS=$FOUND_WINDOW
  graphics_area
  sleep 1
  local server=0
  [ "$name" = linux ] || server=$(wine_server)

  # Canvas (x, y) is drawing-area pixel (300 + x, 250 - y): a click on the field starts play.
  click_at $((AREA_X + 300)) $((AREA_Y + 400))
  sleep 0.5
  press_keys "$GRAPHICS" ctrl+h
  sleep 1
  sample "$game" "$server"
  printf "  %s game, halted: %.2f%% of one core over 10 s (goal: under 1%%)" "$name" "${SHARES[0]}"
  [ "$server" = 0 ] && echo || printf "; Wine's server %.2f%%\n" "${SHARES[1]}"

  # The spawn button at (-266, 237) adds a fly per click on top of the two that ticks bring.
  press_keys "$GRAPHICS" ctrl+a
  for _ in $(seq 48); do
    click_at $((AREA_X + 34)) $((AREA_Y + 13))
  done
  sleep 2
  screenshot "$name-full-load"
  sample "$game" "$server" "${xserver:-0}"
  FULL_LOAD=${SHARES[0]}
  SERVER_LOAD=${SHARES[1]}
  printf "  %s game, 50 flies: %.2f%% of one core over 10 s (goal: at most 5%%)" "$name" "$FULL_LOAD"
  [ "$server" = 0 ] || printf "; Wine's server %.2f%%" "$SERVER_LOAD"
  printf "; Xvfb %.2f%%\n  screenshot: %s\n" "${SHARES[2]}" "$SHOT"
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$game"
}

echo "== the play loop at full load in a real window"
"$VELDO_BUILD/bench/play" --window 10

echo "== the game, halted, then filled to 50 flies with the spawn button"
measure_game linux "$VELDO_BUILD/dovuvezuvir"
linux_load=$FULL_LOAD
[ -n "${VELDO_WINDOWS_BUILD:-}" ] || exit 0

[ -x "$VELDO_WINDOWS_BUILD/wine-run" ] ||
  fail "$VELDO_WINDOWS_BUILD/wine-run is missing (the Windows build is made with its tests)"
"$VELDO_WINDOWS_BUILD/wine-run" cmd /c exit 0 >/dev/null 2>&1 || fail "Wine cannot start"
measure_game windows "$VELDO_WINDOWS_BUILD/wine-run" "$VELDO_WINDOWS_BUILD/dovuvezuvir.exe"
WINEPREFIX=$VELDO_WINDOWS_BUILD/wine wineserver -k 2>/dev/null
awk -v w="$FULL_LOAD" -v s="$SERVER_LOAD" -v l="$linux_load" 'BEGIN {
  if (l <= 0) { print "  the Linux game used no measurable CPU: no ratio"; exit }
  printf "  Windows game / Linux game at full load: %.2f alone, %.2f with Wine'"'"'s server " \
    "(goal: at most 2, %s)\n", w / l, (w + s) / l, (w + s) / l <= 2 ? "met" : "MISSED" }'
