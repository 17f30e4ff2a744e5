#!/usr/bin/env bash
# Makes the example games' sound files in examples/sounds/: the WAV files with
# tools/make-example-sounds.py, and end.ogg from its source WAV with oggenc (vorbis-tools,
# installed here when missing). The files are committed; run this only to make them again.
# Usage: tools/make-example-sounds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh vorbis-tools python3
folder=examples/sounds
python3 tools/make-example-sounds.py "$folder"
# A fixed serial number, so the same source gives the same file.
oggenc --quiet --quality 3 --serial 20 --output "$folder/end.ogg" "$folder/end.source.wav"
rm "$folder/end.source.wav"
echo "$folder/end.ogg"
