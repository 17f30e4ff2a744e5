# A PulseAudio server of the test's own, sourced by the tests that need real sound: a null sink
# (no sound card is needed) whose monitor is recorded with parec. The server runs with its own
# runtime directory and socket, so it never meets another server on the machine, and it runs as
# root too (as in CI) with no D-Bus session. Programs started after start_sound_server play
# through it (PULSE_SERVER, and SDL_AUDIODRIVER=pulseaudio so that SDL takes no other).
#
#   start_sound_server            starts it; sets SOUND_DIR, SOUND_PID, PULSE_SERVER
#   stop_sound_server             stops it (also done when the test ends)
#   start_recording FILE          records the sink's monitor: 44,100 Hz 16-bit stereo, raw, with
#                                 FILE.times beside it: one "seconds bytes" line a read, the wall
#                                 clock (date +%s.%N) when the recording had so many bytes
#   stop_recording
#   stream_on_server              whether a program has opened its stream on the server
#   hear_serve FILE               presses Enter and checks that the recording FILE carries the
#                                 serve's 880 Hz tone within a second of it; sets DELAY, FREQUENCY
#                                 and PEAK

SOUND_DIR=""
SOUND_PID=""
RECORDER_PID=""
SOUND_ONSET=$(dirname "${BASH_SOURCE[0]}")/sound_onset.py

stop_recording() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null && wait "$RECORDER_PID" 2>/dev/null
  RECORDER_PID=""
}

stop_sound_server() {
  stop_recording
  [ -n "$SOUND_PID" ] && kill "$SOUND_PID" 2>/dev/null && wait "$SOUND_PID" 2>/dev/null
  SOUND_PID=""
  [ -n "$SOUND_DIR" ] && rm -rf "$SOUND_DIR"
  SOUND_DIR=""
}

sound_server_answers() { pactl info >/dev/null 2>&1; }
stream_on_server() { pactl list short sink-inputs 2>/dev/null | grep -q .; }

start_sound_server() {
  command -v pulseaudio >/dev/null || fail "pulseaudio is not installed ('make test-deps' installs it)"
  command -v parec >/dev/null || fail "parec is not installed ('make test-deps' installs it)"
  SOUND_DIR=$(mktemp -d)
  export PULSE_SERVER="unix:$SOUND_DIR/native"
  export SDL_AUDIODRIVER=pulseaudio
  HOME=$SOUND_DIR XDG_RUNTIME_DIR=$SOUND_DIR XDG_CONFIG_HOME=$SOUND_DIR \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
    --log-target=stderr -L "module-null-sink sink_name=veldo_test rate=44100" \
    -L "module-native-protocol-unix socket=$SOUND_DIR/native auth-anonymous=1" \
    -L "module-always-sink" >"$SOUND_DIR/server.log" 2>&1 &
  SOUND_PID=$!
  local deadline=$((SECONDS + WAIT_LIMIT))
  until sound_server_answers; do
    if ! kill -0 "$SOUND_PID" 2>/dev/null || ((SECONDS >= deadline)); then
      tail -n 5 "$SOUND_DIR/server.log" >&2
      fail "the PulseAudio server did not start"
    fi
    sleep 0.1
  done
  pactl set-default-sink veldo_test
}

start_recording() {
  local file=$1
  # The recording has started once its first read is noted, in a file of its own.
  rm -f "$file" "$file.times"
  python3 -c '
import signal, subprocess, sys, time
out, times = open(sys.argv[1], "wb"), open(sys.argv[1] + ".times", "w")
parec = subprocess.Popen(["parec", "-d", "veldo_test.monitor", "--raw", "--format=s16le",
                          "--rate=44100", "--channels=2", "--latency-msec=10"],
                         stdout=subprocess.PIPE)
def end(*_):
    parec.kill()
    sys.exit(0)
signal.signal(signal.SIGTERM, end)
done = 0
while True:
    chunk = parec.stdout.read1(65536)
    if not chunk:
        break
    now = time.time()
    out.write(chunk)
    out.flush()
    done += len(chunk)
    times.write(f"{now:.6f} {done}\n")
    times.flush()
' "$file" &
  RECORDER_PID=$!
  wait_until "the recording to start" test -s "$file.times"
}

# tone_heard FILE SINCE: whether the recording carries a tone begun around SINCE (date +%s.%N).
tone_heard() {
  read -r DELAY FREQUENCY PEAK < <(python3 "$SOUND_ONSET" "$1" "$2")
  [ "$DELAY" != silent ]
}

hear_serve() {
  local recording=$1 pressed
  pressed=$(date +%s.%N)
  xdotool key Return
  wait_until "the serve's tone in the recording" tone_heard "$recording" "$pressed"
  note "heard the serve ${DELAY}s after Enter: ${FREQUENCY} Hz, peak $PEAK"
  # The recording's clock is read when parec hands over its data, so an onset can seem a little
  # early; anything before Enter would have come from elsewhere.
  awk -v d="$DELAY" 'BEGIN { exit !(d > -0.05 && d < 1.0) }' ||
    fail "the tone began ${DELAY}s after Enter, not within a second of it"
  ((FREQUENCY >= 800 && FREQUENCY <= 960)) || fail "the serve sounds at $FREQUENCY Hz, not 880 Hz"
  ((PEAK >= 2000)) || fail "the loudest sample is only $PEAK"
}
