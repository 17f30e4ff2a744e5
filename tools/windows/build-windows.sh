#!/usr/bin/env bash
# Builds the Windows programs (`make windows`): the raster libraries for Windows first
# (tools/web/build-deps.sh windows, cached outside the repository), then the kit, the game and the
# examples with mingw-w64 into BUILD_DIR (default build-win). Further arguments go to CMake's
# configure step (the tests: -DVELDO_BUILD_TESTS=ON).
#
#   bash tools/windows/build-windows.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-build-win}
shift || true
jobs=${VELDO_WEB_JOBS:-2}

prefix=$(bash "$repo/tools/web/build-deps.sh" windows | tail -1)
[ -f "$prefix/.complete" ] || {
  echo "build-windows: tools/web/build-deps.sh gave no complete prefix" >&2
  exit 1
}

cd "$repo"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/windows/mingw-w64-x86_64.cmake" -DVELDO_WIN_DEPS="$prefix" "$@"
cmake --build "$build" -j "$jobs"
echo "build-windows: the programs are in $build (run them under Wine: tools/windows/wine-run.sh)"
