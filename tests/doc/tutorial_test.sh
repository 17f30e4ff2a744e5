#!/usr/bin/env bash
# The tutorial (doc/tutorial.md) never goes stale: every code block marked as coming from one of
# its files is in that file, line for line; every step's program is built (the build makes each
# one a replay tool, in BUILD/tutorial); and each step's script replays to its picture, pixel for
# pixel, which the tutorial shows.
#   tutorial_test.sh <build>/tutorial <source>
set -uo pipefail
PROGRAMS=$(realpath "${1:?usage: tutorial_test.sh <build>/tutorial <source>}")
SOURCE=$(realpath "${2:?usage: tutorial_test.sh <build>/tutorial <source>}")
DOC=$SOURCE/doc
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Each "<!-- from FILE -->" line and the fenced block after it: the block's lines must stand in
# FILE together and in order.
blocks=0
while IFS= read -r file; do
  blocks=$((blocks + 1))
  awk -v wanted="$blocks" '/^<!-- from .* -->$/ { marked = 1; next }
    marked && /^```/ { if (inside) { marked = 0; inside = 0; count++ } else inside = 1; next }
    inside && count + 1 == wanted { print }' "$DOC/tutorial.md" >"$WORK/block"
  [ -s "$WORK/block" ] || { fail "the block from $file is empty"; continue; }
  python3 - "$WORK/block" "$DOC/$file" <<'PYTHON' || fail "a block of tutorial.md is not in $file:"$'\n'"$(cat "$WORK/block")"
import sys
block = open(sys.argv[1]).read()
sys.exit(0 if block in open(sys.argv[2]).read() else 1)
PYTHON
done < <(sed -n 's/^<!-- from \(.*\) -->$/\1/p' "$DOC/tutorial.md")
((blocks >= 8)) || fail "only $blocks marked blocks in tutorial.md"

steps=0
for script in "$DOC"/tutorial/*.scr; do
  name=$(basename "$script" .scr)
  steps=$((steps + 1))
  grep -q "^!\[.*\](tutorial/$name.png)$" "$DOC/tutorial.md" || fail "tutorial.md shows no tutorial/$name.png"
  [ -x "$PROGRAMS/$name" ] || { fail "$name is not built in $PROGRAMS"; continue; }
  # The replay runs beside the script, as the tutorial has it.
  (cd "$DOC/tutorial" && "$PROGRAMS/$name" --png "$WORK/$name.png" "$name.scr") 2>"$WORK/$name.err" ||
    { fail "$name: the replay of $name.scr failed: $(cat "$WORK/$name.err")"; continue; }
  [ ! -s "$WORK/$name.err" ] || fail "$name: the replay of $name.scr warns: $(cat "$WORK/$name.err")"
  difference=$(python3 "$SOURCE/tests/replay/png.py" differ "$DOC/tutorial/$name.png" "$WORK/$name.png") &&
    [ "$difference" = 0 ] || fail "$name: the replay of $name.scr differs from $name.png: $difference pixels"
done
((steps >= 5)) || fail "only $steps steps with a script in doc/tutorial"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "PASS: $blocks blocks of tutorial.md are in its programs; $steps steps replay to their pictures"
