#!/usr/bin/env bash
# The example games, replayed: each tests/data/examples/NAME.scr, recorded in NAME's real window,
# is replayed by the example program itself (its `NAME [--png FILE] SCRIPT` form) and must end on
# the picture it ended on then, tests/data/examples/NAME.png, pixel for pixel over the 601 x 501
# the window shows. The scripts hold the input the games ask for (arrow keys, their releases, the
# mouse's motion), so this also shows that a script holds it and a replay reproduces it. The
# drawing calls' log names the games' own colours and pictures, and ends with the frame drawn on
# the quit; a replay without its picture file says so. The sound track the replay writes (--wav)
# is the one pinned by tests/data/examples/NAME.wav.sha256, byte for byte: the games' sounds (WAV
# files of several formats, an Ogg Vorbis file and a tone) at the times they were played.
# VELDO_RUNNER, when set, is a program that runs the games (the Windows build's runs NAME.exe
# under Wine).
#   replay_test.sh <build>/examples <tests>
set -uo pipefail
PROGRAMS=$(realpath "${1:?usage: replay_test.sh <build>/examples <tests>}")
TESTS=$(realpath "${2:?usage: replay_test.sh <build>/examples <tests>}")
DATA=$TESTS/data/examples

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() { # NAME ARGUMENT...
  local program=$PROGRAMS/$1
  shift
  [ -e "$program" ] || program=$program.exe
  ${VELDO_RUNNER:+"$VELDO_RUNNER"} "$program" "$@"
}

# check NAME COLOUR KIND...: replays NAME's script and compares; COLOUR is one of its own colours'
# names, which its drawing calls must log; each KIND is a line kind its script must hold.
check() {
  local name=$1 colour=$2
  shift 2
  local script=$DATA/$name.scr
  for kind in "$@"; do
    grep -q "^VELDO_$kind(" "$script" || fail "$name.scr holds no VELDO_$kind line"
  done
  run "$name" --png "$WORK/$name.png" --log "$WORK/$name.log" --trace --wav "$WORK/$name.wav" \
    "$script" || { fail "$name: the replay failed"; return; }
  local difference
  difference=$(python3 "$TESTS/replay/png.py" same "$DATA/$name.png" "$WORK/$name.png" 601 501) ||
    fail "$name: the replay does not end on $name.png: $difference"
  grep -q "^$colour rectangle with bounding box" "$WORK/$name.log" ||
    fail "$name: the drawing calls' log names no \"$colour\" rectangle"
  if ((SOUNDS)); then
    grep -q "^Playing sound [0-9]* at volume" "$WORK/$name.log" ||
      fail "$name: the drawing calls' log shows no sound played"
    grep -q "^Tone of [0-9]* Hz for" "$WORK/$name.log" ||
      fail "$name: the drawing calls' log shows no tone"
  fi
  grep -q "^Cannot load the sound" "$WORK/$name.log" && fail "$name: a sound could not be loaded"
  (cd "$WORK" && sha256sum --quiet -c "$DATA/$name.wav.sha256") ||
    fail "$name: the sound track differs from the pinned one (tools/readme-pictures.sh makes it)"
  # Without --trace the log holds the end of the script, then the final frame drawn on the quit,
  # the same calls as the last frame of the trace.
  run "$name" --log "$WORK/$name.final.log" "$script" || fail "$name: the replay failed"
  local final_frame
  final_frame=$(sed -n '2,$p' "$WORK/$name.final.log")
  [ -n "$final_frame" ] && [ "$(head -n1 "$WORK/$name.final.log")" = "EOF encountered in script file $script" ] &&
    [ "$(tail -n "$(wc -l <<<"$final_frame")" "$WORK/$name.log")" = "$final_frame" ] ||
    fail "$name: the log does not end with the final frame's drawing calls"
  # Two replays of one script give the same picture and sound track, byte for byte.
  if ! run "$name" --png "$WORK/$name.again.png" --wav "$WORK/$name.again.wav" "$script" ||
    ! cmp -s "$WORK/$name.png" "$WORK/$name.again.png" ||
    ! cmp -s "$WORK/$name.wav" "$WORK/$name.again.wav"; then
    fail "$name: a second replay differs"
  fi
  echo "$name: replayed to $name.png and its sound track"
}

# SOUNDS=1: the game plays sounds and tones, which its log must show.
SOUNDS=1 check pong night HOVER DOWN UP PERIODIC
SOUNDS=1 check snake "dark grass" DOWN PERIODIC
SOUNDS=0 check sprites sky MOUSE PERIODIC

# The pictures are drawn from their files, and logged by their files' names.
grep -q "^image apple.png at (" "$WORK/snake.log" || fail "snake: the log names no apple.png"
grep -q "^part (.*) 16 x 16 of image critter.png at (.*), scale 3$" "$WORK/sprites.log" ||
  fail "sprites: the log names no ladybird drawn from critter.png"

# A program whose picture is missing replays what it can, and the tool says which file it missed
# and what a replay needs, with status 1: here the program runs from a folder of its own, and
# neither it nor the script has critter.png beside it.
mkdir "$WORK/alone"
program=$PROGRAMS/sprites
[ -e "$program" ] || program=$program.exe
cp "$program" "$WORK/alone/"
(cd "$WORK" && ${VELDO_RUNNER:+"$VELDO_RUNNER"} "$WORK/alone/$(basename "$program")" \
  --png "$WORK/alone.png" "$DATA/sprites.scr" 2>"$WORK/alone.err")
status=$?
[ "$status" -eq 1 ] || fail "sprites without its picture: status $status, not 1"
grep -q "^sprites\(\.exe\)\?: cannot load the image critter.png: no such file (looked in " \
  "$WORK/alone.err" || fail "sprites without its picture does not name it: $(cat "$WORK/alone.err")"
grep -q "^sprites\(\.exe\)\?: the replay needs the image files the program loads" "$WORK/alone.err" ||
  fail "sprites without its picture does not say what a replay needs: $(cat "$WORK/alone.err")"
[ -f "$WORK/alone.png" ] || fail "sprites without its picture saved no picture"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "PASS: the example games replay to their pictures"
