#!/usr/bin/env bash
# Builds a fuzz target with clang's libFuzzer under the address and undefined-behaviour sanitizers,
# and runs it for a bounded time from its seed corpus:
#   script_reader   the script reader (kit/src/script.cpp), from tests/fuzz/seeds
#   sound_loader    the sound file reader with its Ogg Vorbis decoder (kit/src/sound_files.cpp,
#                   kit/src/vorbis.c), from tests/fuzz/sound_seeds
# Usage: run_fuzz.sh SOURCE_DIR WORK_DIR [SECONDS] [TARGET]   (TARGET: script_reader by default)
# Fails when clang++ or its fuzzer runtime is missing: `make test-deps` installs both, so a
# machine without them is a fault of the set-up, not a reason to skip.
set -euo pipefail
source_dir=$1
work_dir=$2
seconds=${3:-30}
target=${4:-script_reader}

compiler=${CLANG_CXX:-clang++}
c_compiler=${CLANG_CC:-clang}
if ! command -v "$compiler" >/dev/null || ! command -v "$c_compiler" >/dev/null; then
  echo "$compiler or $c_compiler is not installed (Debian packages clang and libclang-rt-14-dev)" >&2
  exit 1
fi

sanitize=(-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=undefined)
case $target in
script_reader)
  sources=("$source_dir/kit/src/script.cpp" "$source_dir/kit/platform/posix/system.cpp")
  seeds=$source_dir/tests/fuzz/seeds
  max_len=2048
  ;;
sound_loader)
  sources=("$source_dir/kit/src/sound_files.cpp")
  seeds=$source_dir/tests/fuzz/sound_seeds
  max_len=8192
  ;;
*)
  echo "run_fuzz: no fuzz target $target" >&2
  exit 2
  ;;
esac

work_dir=$work_dir/$target
mkdir -p "$work_dir/corpus"
binary=$work_dir/${target}_fuzz
objects=()
if [ "$target" = sound_loader ]; then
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
fi
if ! "$compiler" -std=c++20 "${sanitize[@]}" \
    -I "$source_dir/kit/include" -I "$source_dir/kit/src" -I "$work_dir/stb" \
    "$source_dir/tests/fuzz/${target}_fuzz.cpp" "${sources[@]}" "${objects[@]}" \
    -o "$binary" 2>"$work_dir/build.log"; then
  cat "$work_dir/build.log"
  exit 1
fi

# The fuzzer reads the checked-in seeds and writes what it finds into its own corpus directory,
# leaving the source tree untouched; a crash leaves its input in the work directory.
cd "$work_dir"
exec "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
  corpus "$seeds"
