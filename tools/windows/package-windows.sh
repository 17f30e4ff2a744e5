#!/usr/bin/env bash
# Makes what a Windows user downloads (`make windows-package`), from the Windows build BUILD_DIR
# (default build-win, made by `make windows`), into BUILD_DIR:
#
#   dovuvezuvir-VERSION-windows-x64.zip        the portable folder dovuvezuvir-VERSION: the game,
#                                              its replay tool and the examples, the fonts, the
#                                              README and the licences, and the kit for building
#                                              programs of one's own with mingw-w64 (BUILDING.txt)
#   dovuvezuvir-VERSION-windows-x64-setup.exe  the game's installer (tools/windows/installer.nsi)
#
#   bash tools/windows/package-windows.sh [BUILD_DIR]
#
# The kit's static library in the zip is self-contained: libveldo.a and the raster libraries it
# was built with (cairo, pixman, HarfBuzz, FreeType, libpng, zlib) merged into one archive. The
# licences of everything built into the programs come from the Debian packages of the very sources
# and compiler they were built from. The last two lines of standard output are the two files.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build-win}" && pwd)
cross=x86_64-w64-mingw32

fail() {
  echo "package-windows: $*" >&2
  exit 1
}
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a Windows build (make windows makes one)"
version=$(cache_value CMAKE_PROJECT_VERSION)
deps=$(cache_value VELDO_WIN_DEPS)
[ -n "$version" ] && [ -d "$deps/lib" ] || fail "$build names no version or raster libraries"
for tool in zip makensis "$cross-ar" "$cross-ranlib"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (make windows-package installs it)"
done

name=dovuvezuvir-$version
zip_file=$build/$name-windows-x64.zip
setup_file=$build/$name-windows-x64-setup.exe
work=$build/package
stage=$work/$name
# Those of an earlier version go: a build folder holds one version's downloads.
rm -rf "$work" "$build"/dovuvezuvir-*-windows-x64.zip "$build"/dovuvezuvir-*-windows-x64-setup.exe
mkdir -p "$stage"

# Text files get Windows's line ends, so that every editor there shows them as lines.
text() { # SOURCE DESTINATION
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$1" >"$stage/$2"
}

# ---- The programs and what they read ------------------------------------------------------------
examples=()
for dir in "$repo"/examples/*/; do
  [ -f "$dir/main.cpp" ] && examples+=("$(basename "$dir")")
done
for program in dovuvezuvir dovuvezuvir-replay "${examples[@]}"; do
  [ -f "$build/$program.exe" ] || fail "$build/$program.exe is not built"
  cp "$build/$program.exe" "$stage/"
done
mkdir -p "$stage/fonts"
cp "$build"/fonts/*.ttf "$stage/fonts/"
text "$repo/data/windows/README.txt" README.txt
text "$repo/LICENSE" LICENSE.txt

# The licences of what the programs hold besides the kit and the game, as name:Debian package:
# the raster libraries (the packages whose sources tools/web/build-deps.sh built them from), the
# compiler's runtimes linked into every program (GCC's and mingw-w64's), and the fonts.
mkdir -p "$stage/licenses"
for entry in cairo:libcairo2 pixman:libpixman-1-0 harfbuzz:libharfbuzz0b freetype:libfreetype6 \
  libpng:libpng16-16 zlib:zlib1g gcc-runtime:gcc-mingw-w64-base \
  mingw-w64-runtime:mingw-w64-x86-64-dev liberation-fonts:fonts-liberation2; do
  copyright=/usr/share/doc/${entry#*:}/copyright
  [ -f "$copyright" ] || fail "$copyright is missing"
  text "$copyright" "licenses/${entry%%:*}.txt"
done

# ---- The kit, for programs of one's own ---------------------------------------------------------
mkdir -p "$stage/include" "$stage/lib"
cp -r "$build/include/veldo" "$stage/include/"
for example in "${examples[@]}"; do
  mkdir -p "$stage/examples/$example"
  cp "$repo/examples/$example/main.cpp" "$stage/examples/$example/"
done
text "$repo/data/windows/BUILDING.txt" BUILDING.txt
# One archive, so that one -lveldo links the kit and everything it draws with. ar's script
# language takes the archives whole, members of the same name included.
archives=("$build/libveldo.a")
for lib in cairo pixman-1 harfbuzz freetype png16 z; do
  [ -f "$deps/lib/lib$lib.a" ] || fail "$deps/lib/lib$lib.a is missing"
  archives+=("$deps/lib/lib$lib.a")
done
{
  echo "CREATE $stage/lib/libveldo.a"
  printf 'ADDLIB %s\n' "${archives[@]}"
  echo "SAVE"
  echo "END"
} | "$cross-ar" -M
"$cross-ranlib" "$stage/lib/libveldo.a"
members=0
for archive in "${archives[@]}"; do
  members=$((members + $("$cross-ar" t "$archive" | wc -l)))
done
(($("$cross-ar" t "$stage/lib/libveldo.a" | wc -l) == members)) ||
  fail "the merged libveldo.a lacks members of the archives it was made from"

# ---- The zip -------------------------------------------------------------------------------------
rm -f "$zip_file"
(cd "$work" && find "$name" | LC_ALL=C sort | zip -q -X -9 "$zip_file" -@)

# ---- The installer: the game, its replay tool, the fonts, the README and the licences -----------
# The two macros tools/windows/installer.nsi inserts, from one list: each file's installation, and
# its removal followed by its folders', deepest first.
installed=(dovuvezuvir.exe dovuvezuvir-replay.exe README.txt LICENSE.txt)
while IFS= read -r file; do installed+=("$file"); done < <(cd "$stage" && find fonts licenses \
  -type f | LC_ALL=C sort)
windows_path() { printf '%s' "${1//\//\\}"; }
{
  echo "!macro INSTALL_FILES"
  last=none
  for file in "${installed[@]}"; do
    folder=$(dirname "$file")
    [ "$folder" = . ] && folder="" || folder="\\$(windows_path "$folder")"
    [ "$folder" = "$last" ] || echo "  SetOutPath \"\$INSTDIR$folder\""
    last=$folder
    echo "  File \"$stage/$file\""
  done
  echo "!macroend"
  echo "!macro UNINSTALL_FILES"
  for file in "${installed[@]}"; do
    echo "  Delete \"\$INSTDIR\\$(windows_path "$file")\""
  done
  printf '%s\n' "${installed[@]}" | xargs -n1 dirname | grep -vx . | LC_ALL=C sort -ru |
    while IFS= read -r folder; do
      echo "  RMDir \"\$INSTDIR\\$(windows_path "$folder")\""
    done
  echo "!macroend"
} >"$work/files.nsh"
makensis -V2 -NOCD "-DVERSION=$version" "-DFILES=$work/files.nsh" \
  "-DICON=$build/resources/dovuvezuvir.ico" "-DOUTFILE=$setup_file" "$here/installer.nsi" >&2 ||
  fail "makensis could not make the installer"

echo "package-windows: made the zip and the installer in $build" >&2
echo "$zip_file"
echo "$setup_file"
