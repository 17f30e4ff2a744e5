#!/usr/bin/env bash
# Makes the documentation's pictures again, each the final picture (the 601 x 501 the window
# shows) of a replay: each doc/NAME.scr, a recorded game, replayed by the replay tool, becomes
# doc/NAME.png; each tests/data/examples/NAME.scr, replayed by the example game NAME, becomes
# tests/data/examples/NAME.png, the picture the example's test expects, and the SHA-256 of its
# sound track (--wav) becomes tests/data/examples/NAME.wav.sha256; and each step of the tutorial,
# doc/tutorial/NAME.scr replayed by that step's program, becomes doc/tutorial/NAME.png. Builds
# those programs first (only them) in BUILD_DIR (default: build). The pictures and tracks depend
# only on the scripts and the programs, so two runs give the same files.
# Usage: tools/readme-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
examples=()
for script in tests/data/examples/*.scr; do
  examples+=("$(basename "$script" .scr)")
done
steps=()
for script in doc/tutorial/*.scr; do
  steps+=("$(basename "$script" .scr)")
done
cmake --build "$build" -j "$(nproc)" --target dovuvezuvir-replay "${examples[@]/#/example_}" \
  "${steps[@]/#/tutorial_}" >/dev/null

for script in doc/*.scr; do
  name=$(basename "$script" .scr)
  "$build/dovuvezuvir-replay" --png "doc/$name.png" "$script"
  echo "doc/$name.png"
done
for name in "${examples[@]}"; do
  "$build/examples/$name" --png "tests/data/examples/$name.png" --wav "$tmp/$name.wav" \
    "tests/data/examples/$name.scr"
  echo "tests/data/examples/$name.png"
  (cd "$tmp" && sha256sum "$name.wav") >"tests/data/examples/$name.wav.sha256"
  echo "tests/data/examples/$name.wav.sha256"
done
# Each step replays beside its script, as the tutorial shows it.
for name in "${steps[@]}"; do
  (cd doc/tutorial && "../../$build/tutorial/$name" --png "$name.png" "$name.scr")
  echo "doc/tutorial/$name.png"
done
