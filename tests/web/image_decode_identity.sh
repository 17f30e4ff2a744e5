#!/usr/bin/env bash
# The picture decoder gives the same pixels in the page as on the desktop: image_decode_check,
# built natively and to WebAssembly (by `make web`), decodes every picture file of the tests, the
# damaged ones too, and the examples' pictures, and the two must print the same lines.
#   image_decode_identity.sh NATIVE_CHECK WEB_CHECK_JS SOURCE_DIR
set -euo pipefail
native=$1
web=$2
source_dir=$3

mapfile -t files < <(find "$source_dir/tests/data/images" "$source_dir/examples" -type f \
  \( -name '*.png' -o -name '*.jpg' -o -name '*.gif' -o -name '*.bmp' \) | sort)
for format in png jpg gif bmp; do
  printf '%s\n' "${files[@]}" | grep -q "\.$format$" || { echo "FAIL: no .$format file" >&2; exit 1; }
done

node_flags=()
if node --no-experimental-fetch -e 0 2>/dev/null; then
  # Emscripten 3.1.6's loader would take node's fetch() for a browser's and fail to load the file.
  node_flags=(--no-experimental-fetch)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native" "${files[@]}" >"$work/native.txt"
node "${node_flags[@]}" "$web" "${files[@]}" >"$work/web.txt"
if ! diff "$work/native.txt" "$work/web.txt"; then
  echo "FAIL: the decoder gives other pixels in WebAssembly than natively (lines above)" >&2
  exit 1
fi
echo "PASS: ${#files[@]} picture files decode to the same pixels natively and in WebAssembly"
