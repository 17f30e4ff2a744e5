#!/usr/bin/env bash
# Builds a fuzz target with clang's libFuzzer under the address and undefined-behaviour sanitizers,
# and runs it for a bounded time from its seed corpus:
#   script_reader   the script reader (kit/src/script.cpp), from tests/fuzz/seeds
#   sound_loader    the sound file reader with its Ogg Vorbis decoder (kit/src/sound_files.cpp,
#                   kit/src/vorbis.c), from tests/fuzz/sound_seeds
#   image_decoder   the picture decoder and the drawing of what it decodes, from the picture files
#                   in tests/data/images and the examples
# Usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS] [TARGET] [-- LIBFUZZER_OPTIONS...]
#   (TARGET: script_reader by default)
# Fails when clang++ or its fuzzer runtime is missing: `make test-deps` installs both, so a
# machine without them is a fault of the set-up, not a reason to skip.
set -euo pipefail
source_dir=$1
work_dir=$2
seconds=${3:-30}
target=${4:-script_reader}
shift $(($# < 4 ? $# : 4))
[ "${1:-}" = "--" ] && shift

compiler=${CLANG_CXX:-clang++}
c_compiler=${CLANG_CC:-clang}
if ! command -v "$compiler" >/dev/null || ! command -v "$c_compiler" >/dev/null; then
  echo "$compiler or $c_compiler is not installed (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi

sanitize=(-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=undefined)
flags=(-I "$source_dir/kit/include" -I "$source_dir/kit/src")
libraries=()
objects=()
work_dir=$work_dir/$target
mkdir -p "$work_dir/corpus"
binary=$work_dir/${target}_fuzz
case $target in
script_reader)
  sources=("$source_dir/kit/src/script.cpp" "$source_dir/kit/platform/posix/system.cpp"
    "$source_dir/kit/src/random.cpp" "$source_dir/kit/src/held_keys.cpp")
  seeds=$source_dir/tests/fuzz/seeds
  max_len=2048
  ;;
sound_loader)
  sources=("$source_dir/kit/src/sound_files.cpp")
  seeds=$source_dir/tests/fuzz/sound_seeds
  max_len=8192
  # The decoder is someone else's C, made and compiled as the kit makes and compiles it (without
  # its warnings, with -fwrapv), but sanitized and instrumented like the rest. It shifts negative
  # values left, which GCC and Clang define (as two's complement), so that check is left out.
  cmake -DSTB_VORBIS_IN=/usr/include/stb/stb_vorbis.h -DSTB_VORBIS_OUT="$work_dir/stb/stb_vorbis.h" \
    -P "$source_dir/cmake/PatchStbVorbis.cmake"
  if ! "$c_compiler" "${sanitize[@]/fuzzer/fuzzer-no-link}" -fno-sanitize=shift-base -fwrapv -w \
      -I "$work_dir/stb" -c \
      "$source_dir/kit/src/vorbis.c" -o "$work_dir/vorbis.o" 2>"$work_dir/build.log"; then
    cat "$work_dir/build.log"
    exit 1
  fi
  objects=("$work_dir/vorbis.o")
  flags+=(-I "$work_dir/stb")
  ;;
image_decoder)
  stb=${VELDO_STB_INCLUDE_DIR:-/usr/include/stb}
  sources=("$source_dir/kit/platform/picture.cpp")
  # The decoder is built as the kit builds it, with signed arithmetic that wraps (-fwrapv, see
  # CMakeLists.txt), so its overflows on hostile data are defined and not reported; every other
  # check stays on for it.
  if ! "$compiler" -std=c++20 -g -O1 -fno-omit-frame-pointer -fwrapv \
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=signed-integer-overflow \
      -fno-sanitize-recover=undefined -isystem "$stb" -c "$source_dir/kit/src/image_decode.cpp" \
      -o "$work_dir/image_decode.o" 2>"$work_dir/build.log"; then
    cat "$work_dir/build.log"
    exit 1
  fi
  objects=("$work_dir/image_decode.o")
  # shellcheck disable=SC2207 # pkg-config prints several words on purpose
  flags+=($(pkg-config --cflags cairo))
  # shellcheck disable=SC2207
  libraries=($(pkg-config --libs cairo))
  # The seeds are the picture files of each format the tests and the examples hold.
  seeds=$work_dir/seeds
  rm -rf "$seeds"
  mkdir -p "$seeds"
  find "$source_dir/tests/data/images" "$source_dir/examples" -type f \
    \( -name '*.png' -o -name '*.jpg' -o -name '*.gif' -o -name '*.bmp' \) \
    -exec cp -t "$seeds" {} +
  max_len=16384
  ;;
*)
  echo "run_fuzz.sh: no fuzz target $target" >&2
  exit 2
  ;;
esac

if ! "$compiler" -std=c++20 "${sanitize[@]}" "${flags[@]}" \
    "$source_dir/tests/fuzz/${target}_fuzz.cpp" "${sources[@]}" "${objects[@]}" "${libraries[@]}" \
    -o "$binary" 2>"$work_dir/build.log"; then
  cat "$work_dir/build.log"
  exit 1
fi

# The fuzzer reads the seeds and writes what it finds into its own corpus directory, leaving the
# source tree untouched; a crash leaves its input in the work directory.
cd "$work_dir"
exec "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
  "$@" corpus "$seeds"
