#!/usr/bin/env bash
# Sound on a real device: bench/sound_device in a real window under Xvfb, playing through a
# PulseAudio server of its own with a null sink (tests/window/sound_server.sh), so it needs no
# sound card and disturbs no server of the machine's. Prints the latency from kit_tone() to the
# sink (goal: under 50 ms) and the CPU that 16 voices cost (goal: under 2% of a core). It is not a
# test and fails only when it cannot run.
#   bench/run_sound_bench.sh [build directory]      (default: build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELDO_BENCH_UNDER_XVFB:-}" ]; then
  build=$(cd "${1:-${VELDO_BUILD:-$here/../build}}" && pwd) || exit 1
  VELDO_BENCH_UNDER_XVFB=1 VELDO_BUILD="$build" \
    exec bash "$here/../tests/window/run_under_xvfb.sh" "$here/run_sound_bench.sh"
fi
source "$here/../tests/window/lib.sh"
source "$here/../tests/window/sound_server.sh"
trap 'stop_sound_server' EXIT

program="$VELDO_BUILD/bench/sound_device"
[ -x "$program" ] || fail "$program is not built"
start_sound_server
"$program" latency 30 || exit 1
"$program" cpu 10 || exit 1
