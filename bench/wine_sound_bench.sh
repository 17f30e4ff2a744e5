#!/usr/bin/env bash
# The sound's latency of the Windows programs under Wine beside the Linux ones, measured the same
# way on both: pong in its real window on Xvfb, playing through a PulseAudio server of its own
# with a null sink (tests/window/sound_server.sh); Enter serves, and the serve's tone is found in
# the recording of the sink (tests/window/sound_onset.py). The figure is the time from the key
# press (xdotool) to the tone's first sample at the sink: the key's way through the X server (and
# Wine) is in it on both sides. Run by bench/windows_bench.sh; prints figures, fails only when it
# cannot run.
#   VELDO_BUILD=... VELDO_WINDOWS_BUILD=... run_under_xvfb.sh bench/wine_sound_bench.sh [trials]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
trials=${1:-5}
source "$here/../tests/window/lib.sh"
source "$here/../tests/windows/wine_lib.sh"
source "$here/../tests/window/sound_server.sh"
trap 'stop_wine; stop_sound_server' EXIT
"$WINE_RUN" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1

stream_gone() { ! stream_on_server; }

# serve_delay <linux|windows>: one serve's delay in seconds, in DELAY.
serve_delay() {
  local recording=$ARTIFACTS/wine_sound_bench.raw
  start_recording "$recording"
  if [ "$1" = windows ]; then
    start_game bench "" pong.exe
  else
    (cd "$ARTIFACTS" && exec "$VELDO_BUILD/examples/pong") >/dev/null 2>&1 &
    GAME_PID=$!
    started_pids+=("$GAME_PID")
    wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
    GRAPHICS=$FOUND_WINDOW
  fi
  focus_window "$GRAPHICS"
  wait_until "pong's sound stream on the server" stream_on_server
  local pressed
  pressed=$(date +%s.%N)
  xdotool key Return
  heard() {
    read -r DELAY _ < <(python3 "$here/../tests/window/sound_onset.py" "$recording" "$pressed")
    [ "$DELAY" != silent ]
  }
  wait_until "the serve's tone" heard
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$GAME_PID"
  stop_recording
  wait_until "pong's stream to go" stream_gone
}

start_sound_server
for side in linux windows; do
  delays=()
  for ((trial = 0; trial < trials; ++trial)); do
    serve_delay $side
    delays+=("$DELAY")
  done
  printf '%s\n' "${delays[@]}" | sort -n | awk -v side="$side" '
    { d[NR] = $1 * 1000 }
    END { printf "  %s: from Enter to the tone at the sink, median %.0f ms (%.0f to %.0f ms, %d serves)\n",
          side, d[int((NR + 1) / 2)], d[1], d[NR], NR }'
done
