#!/usr/bin/env bash
# Sound through a real sound server, on the desktop's own path (SDL 2 to PulseAudio): pong, in its
# real window, plays through a PulseAudio server of the test's own whose null sink is recorded.
# Its serve is an 880 Hz tone: the recording is silent until Enter is pressed, and then carries
# that tone within a second. When the server goes away under it, the log says so once and the game
# goes on; when the server stops answering, the same; with no sound server at all, the log says
# so once and the game plays silently. Each time it still ends on Ctrl+Q with status 0: nothing
# waits for a server that is gone or stuck.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/sound_server.sh"
trap 'stop_started_programs; stop_sound_server' EXIT

# start_pong <run name>: starts pong (in $ARTIFACTS) with every log line on stderr, waits for its
# window and gives it the keyboard.
start_pong() {
  EVENTS_OUT="$ARTIFACTS/$TEST_NAME.$1.out"
  EVENTS_ERR="$ARTIFACTS/$TEST_NAME.$1.err"
  [ -x "$VELDO_BUILD/examples/pong" ] || fail "$VELDO_BUILD/examples/pong is not built"
  (cd "$ARTIFACTS" && VELDO_LOG=stderr exec "$VELDO_BUILD/examples/pong") >"$EVENTS_OUT" \
    2>"$EVENTS_ERR" &
  PONG_PID=$!
  started_pids+=("$PONG_PID")
  wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
  GRAPHICS=$FOUND_WINDOW
  focus_window "$GRAPHICS"
}

lines() { grep -c -- "$1" "$EVENTS_ERR"; }
at_least() { (($(lines "$1") >= $2)); }

# quit_pong: Ctrl+Q ends it with status 0.
quit_pong() {
  press_keys "$GRAPHICS" ctrl+q
  wait_for_exit "$PONG_PID"
  ((EXIT_STATUS == 0)) || fail "pong ended with status $EXIT_STATUS after Ctrl+Q"
}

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
! grep -q "sound output\|Sound output" "$EVENTS_ERR" || fail "the log speaks of the sound output: $(grep -i "sound output" "$EVENTS_ERR")"

# ---- The server goes away while the game plays --------------------------------------------------
start_pong lost
wait_until "pong's sound stream on the server" stream_on_server
# Logging on (Ctrl+L) shows every sound the game plays.
press_keys "$GRAPHICS" ctrl+l Return
wait_until "a sound played" at_least "^Playing sound" 1
stop_sound_server
wait_until "the log to tell of the lost output" at_least "^Sound output lost (" 1
played=$(lines "^Playing sound")
wait_until "three more sounds played" at_least "^Playing sound" $((played + 3))
(($(lines "^Sound output lost (") == 1)) || fail "the loss is told $(lines "^Sound output lost (") times"
note "$(grep "^Sound output lost" "$EVENTS_ERR")"
quit_pong

# ---- The server stops answering while the game plays --------------------------------------------
start_sound_server
start_pong stuck
wait_until "pong's sound stream on the server" stream_on_server
press_keys "$GRAPHICS" ctrl+l Return
wait_until "a sound played" at_least "^Playing sound" 1
kill -STOP "$SOUND_PID"
wait_until "the log to tell of the stuck output" at_least "^Sound output lost (" 1
played=$(lines "^Playing sound")
wait_until "three more sounds played" at_least "^Playing sound" $((played + 3))
(($(lines "^Sound output lost (") == 1)) || fail "the loss is told $(lines "^Sound output lost (") times"
note "$(grep "^Sound output lost" "$EVENTS_ERR")"
quit_pong
kill -CONT "$SOUND_PID"
stop_sound_server

# ---- No sound server at all ---------------------------------------------------------------------
export PULSE_SERVER="unix:/nonexistent/veldo-no-sound-server"
export SDL_AUDIODRIVER=pulseaudio
start_pong silent
press_keys "$GRAPHICS" ctrl+l Return
wait_until "three sounds played" at_least "^Playing sound" 3
(($(lines "^No sound output (") == 1)) || fail "the missing output is told $(lines "^No sound output (") times"
note "$(grep "^No sound output" "$EVENTS_ERR")"
quit_pong
note "ok"
