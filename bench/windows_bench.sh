#!/usr/bin/env bash
# The Windows programs' figures, beside the Linux ones measured in the same run (`make bench` runs
# it once a Windows build is there). Prints figures; it is not a test and fails only when it
# cannot run.
#
# 1. Ticks a second at the game's 25 ms period over 10 s (bench/ticks.cpp, cross-built) under Wine
#    on Xvfb, and the Linux build's (goal: 40 +- 1).
# 2. The game's CPU halted and at full load, the Windows game under Wine against the Linux game
#    (bench/game_cpu.sh, which drives both the same way; goals: under 1% of a core halted, at full
#    load within 2x of the Linux game).
# 3. The time from a key press to the sound it starts at the sound server's sink, pong.exe under
#    Wine beside the Linux pong (bench/wine_sound_bench.sh; goal: under 50 ms).
# 4. The size of each program, of the zip and of the installer (make windows-package).
# 5. The time `make windows` takes into a new build folder with the library cache, and without it
#    (the raster libraries built from Debian's sources into an empty cache: about 20 minutes on
#    two cores; --no-cold leaves it out).
#
# Usage: bench/windows_bench.sh [--no-cold] [BUILD_DIR [WINDOWS_BUILD_DIR]]
#   (defaults: build and build-win; the Windows build made with its tests and benchmark, as
#   `make windows-tests` and `make bench` make it)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)

if [ -n "${WINDOWS_BENCH_UNDER_XVFB:-}" ]; then
  echo "  Windows, under Wine: $("$VELDO_WINDOWS_BUILD/wine-run" "$VELDO_WINDOWS_BUILD/bench/ticks.exe" \
    running 2>/dev/null | tr -d '\r')"
  WINEPREFIX=$VELDO_WINDOWS_BUILD/wine wineserver -k 2>/dev/null
  echo "  Linux: $("$VELDO_BUILD/bench/ticks" running 2>/dev/null)"
  exit 0
fi

cold=1
if [ "${1:-}" = --no-cold ]; then
  cold=""
  shift
fi
build=$(cd "${1:-$repo/build}" && pwd) || exit 1
windows_build=$(cd "${2:-$repo/build-win}" && pwd) || exit 1
for program in "$build/bench/ticks" "$windows_build/bench/ticks.exe" "$windows_build/wine-run"; do
  [ -x "$program" ] || {
    echo "windows_bench: $program is not built (make windows-tests, then make bench)" >&2
    exit 1
  }
done

echo "== ticks a second at 25 ms, for 10 s (goal: 40 +- 1)"
WINDOWS_BENCH_UNDER_XVFB=1 VELDO_BUILD=$build VELDO_WINDOWS_BUILD=$windows_build \
  bash "$repo/tests/window/run_under_xvfb.sh" "$here/windows_bench.sh"

echo "== the game's CPU, the Windows game under Wine against the Linux game"
bash "$here/game_cpu.sh" "$build" "$windows_build" | grep -v "screenshot:"

echo "== the sound's latency: Enter to pong's serve at the sink"
VELDO_BUILD=$build VELDO_WINDOWS_BUILD=$windows_build \
  bash "$repo/tests/window/run_under_xvfb.sh" "$here/wine_sound_bench.sh" 9 || exit 1

echo "== sizes"
megabytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f MB (%d bytes)", b / 1e6, b }'; }
for file in "$windows_build"/*.exe; do
  [[ $file == *-setup.exe ]] || echo "  $(basename "$file"): $(megabytes "$file")"
done
packages=("$windows_build"/dovuvezuvir-*-windows-x64.zip "$windows_build"/dovuvezuvir-*-setup.exe)
for file in "${packages[@]}"; do
  [ -f "$file" ] && echo "  $(basename "$file"): $(megabytes "$file")"
done
[ -f "${packages[0]}" ] || echo "  no zip or installer: make windows-package makes them"

echo "== make windows into a new build folder"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# make_windows <name> [VARIABLE=VALUE...]: `make windows` into $scratch/<name>; prints its seconds.
make_windows() {
  local name=$1 start
  shift
  start=$(date +%s.%N)
  if ! env "$@" make -C "$repo" windows WIN_BUILD="$scratch/$name" >"$scratch/$name.log" 2>&1; then
    tail -n 20 "$scratch/$name.log" >&2
    echo "windows_bench: make windows failed" >&2
    exit 1
  fi
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }'
}
warm=$(make_windows warm)
echo "  with the library cache: $warm s"
if [ -n "$cold" ]; then
  cold_seconds=$(make_windows cold VELDO_WIN_CACHE="$scratch/cache")
  awk -v c="$cold_seconds" -v w="$warm" 'BEGIN {
    printf "  without it (the libraries built into an empty cache): %d s, %.1f times as long\n", c,
      c / w }'
  grep "^build-deps: built" "$scratch/cold.log" | sed -e 's/^build-deps: /    /' -e 's/: \/.*$//'
else
  echo "  without it: not measured (--no-cold)"
fi
