#!/usr/bin/env bash
# The Windows programs' sound through a real sound server: pong.exe under Wine plays through
# Wine's PulseAudio driver into a server of the test's own whose null sink is recorded
# (tests/window/sound_server.sh). Its serve is an 880 Hz tone: the recording is silent until Enter
# is pressed, and then carries that tone within a second. When the server goes away under it, or
# stops answering, the log says so once and the game goes on; with no sound server at all, the log
# says so once and the game plays silently. Each time it still ends on Ctrl+Q with status 0:
# nothing waits for a server that is gone or stuck.
set -uo pipefail
here=$(dirname "$0")
source "$here/../window/lib.sh"
source "$here/wine_lib.sh"
source "$here/../window/sound_server.sh"
# A server stopped for the test must go on again to be ended.
trap 'stop_wine; [ -z "$SOUND_PID" ] || kill -CONT "$SOUND_PID" 2>/dev/null; stop_sound_server' EXIT

lines() { grep -c -- "$1" "$EVENTS_ERR"; }
at_least() { (($(lines "$1") >= $2)); }

# start_pong <run name>: pong.exe with every log line on its standard error, given the keyboard.
start_pong() {
  VELDO_LOG=stderr start_game "$1" "" pong.exe
  focus_window "$GRAPHICS"
}

# sounds_go_on <run name>: with logging on (Ctrl+L), the game plays three more sounds.
sounds_go_on() {
  local played
  played=$(lines "^Playing sound")
  wait_until "three more sounds played" at_least "^Playing sound" $((played + 3))
}

quit_pong() {
  press_keys "$GRAPHICS" ctrl+q
  game_ends_with 0
}

# Wine plays through PulseAudio alone in the build's prefix, as SDL does in the desktop's test:
# with no server, a sound card of the machine's never takes the sound through Wine's ALSA driver.
"$WINE_RUN" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 ||
  fail "cannot choose Wine's PulseAudio driver"

# ---- Heard through the server ----------------------------------------------------------------
start_sound_server
recording="$ARTIFACTS/$TEST_NAME.raw"
start_recording "$recording"
start_pong heard
# The program opens the device when it loads its sounds, before its first frame.
wait_until "pong's sound stream on the server" stream_on_server
hear_serve "$recording"
quit_pong
stop_recording
! grep -qi "sound output" "$EVENTS_ERR" || fail "the log speaks of the sound output: $(grep -i "sound output" "$EVENTS_ERR")"

# ---- The server goes away, then stops answering, while the game plays ---------------------------
for way in lost stuck; do
  start_pong "$way"
  wait_until "pong's sound stream on the server" stream_on_server
  press_keys "$GRAPHICS" ctrl+l Return
  wait_until "a sound played" at_least "^Playing sound" 1
  if [ "$way" = lost ]; then
    stop_sound_server
  else
    kill -STOP "$SOUND_PID"
  fi
  wait_until "the log to tell of the $way output" at_least "^Sound output lost (" 1
  sounds_go_on
  (($(lines "^Sound output lost (") == 1)) || fail "the loss is told $(lines "^Sound output lost (") times"
  note "$way: $(grep "^Sound output lost" "$EVENTS_ERR")"
  # The kit let go of the stuck device when it told of the loss, and the game went on. Wine 8.0
  # itself ends with SIGSEGV when a program that used its PulseAudio driver ends while the server
  # is stopped (a plain waveOut program without the kit does the same), so the server goes on
  # before the game is asked to end.
  [ "$way" = lost ] || kill -CONT "$SOUND_PID"
  quit_pong
  if [ "$way" = lost ]; then
    start_sound_server
  else
    stop_sound_server
  fi
done

# ---- No sound server at all ---------------------------------------------------------------------
export PULSE_SERVER="unix:/nonexistent/veldo-no-sound-server"
start_pong silent
press_keys "$GRAPHICS" ctrl+l Return
sounds_go_on
(($(lines "^No sound output (") == 1)) || fail "the missing output is told $(lines "^No sound output (") times"
note "$(grep "^No sound output" "$EVENTS_ERR")"
quit_pong
note "ok"
