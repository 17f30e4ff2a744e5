#!/usr/bin/env bash
# The Debian packages' round trip on the live system, as root: apt-get installs the kit's .deb and
# the web kit's with their dependencies; the installed programs work from /usr (the game's
# --version, a headless replay that gives the golden log, a C program built with pkg-config against
# the installed kit, the same program made a web page with veldo-web-build); then apt-get purges
# the packages and nothing of them is left. Any failure fails the run, and the packages are purged
# in any case.
# Usage: deb_round_trip.sh PACKAGE.deb WEB_PACKAGE.deb SOURCE_DIR
set -uo pipefail
usage="usage: deb_round_trip.sh PACKAGE.deb WEB_PACKAGE.deb SOURCE_DIR"
deb=$(realpath "${1:?$usage}")
web_deb=$(realpath "${2:?$usage}")
source=$(realpath "${3:?$usage}")
tmp=$(mktemp -d)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

package=$(dpkg-deb -f "$deb" Package)
web_package=$(dpkg-deb -f "$web_deb" Package)
version=$(dpkg-deb -f "$deb" Version)
installed=0
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@" >"$tmp/check.log" 2>&1; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what" >&2
    sed 's/^/    /' "$tmp/check.log" >&2
    failed=$((failed + 1))
  fi
}
finish() {
  if ((installed)); then
    $sudo apt-get purge -y -qq "$package" "$web_package" >"$tmp/purge.log" 2>&1 ||
      { cat "$tmp/purge.log" >&2; echo "FAIL: apt-get purge $package $web_package" >&2; failed=$((failed + 1)); }
  fi
  rm -rf "$tmp"
  echo "deb round trip: $passed passed, $failed failed"
  ((failed == 0))
}
trap 'finish; exit $?' EXIT

# ---- apt-get install ./PACKAGE.deb ----------------------------------------------------------------
echo "== apt-get install $deb ($package $version) $web_deb ($web_package)"
cp "$deb" "$web_deb" "$tmp/" && chmod 644 "$tmp"/*.deb # apt's sandbox user must read them
debs=("$tmp/$(basename "$deb")" "$tmp/$(basename "$web_deb")")
if ! $sudo apt-get install -y -qq "${debs[@]}" >"$tmp/install.log" 2>&1; then
  # The dependencies may need the package lists first.
  $sudo apt-get update -qq >/dev/null 2>&1
  $sudo apt-get install -y -qq "${debs[@]}" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; echo "FAIL: apt-get install" >&2; failed=1; exit 1; }
fi
installed=1

installed_version() {
  [ "$(dpkg-query -W -f='${Status} ${Version}' "$package")" = "install ok installed $version" ] &&
    [ "$(dpkg-query -W -f='${Status} ${Version} ${Architecture}' "$web_package")" = "install ok installed $version all" ]
}
check "dpkg knows $package and $web_package (all) $version as installed" installed_version
web_depends() { dpkg-query -W -f='${Depends}' "$web_package" | grep -q 'emscripten (>= '; }
check "$web_package depends on Debian's emscripten" web_depends

version_line() {
  [ "$(command -v dovuvezuvir)" = /usr/bin/dovuvezuvir ] &&
    [ "$(dovuvezuvir --version)" = "dovuvezuvir ${version%%-*}" ]
}
check "/usr/bin/dovuvezuvir --version prints dovuvezuvir ${version%%-*}" version_line

# A headless replay of a recorded game, run away from the sources: the log is the golden one.
replay() {
  mkdir -p "$tmp/replay" && cd "$tmp/replay" && cp "$source/tests/data/golden/swat.scr" . &&
    /usr/bin/dovuvezuvir-replay --png final.png --log final.log swat.scr &&
    cmp final.log "$source/tests/data/golden/swat.log" &&
    [ "$(head -c 24 final.png | od -An -tx1 -j16 | tr -d ' \n')" = "00000259000001f5" ]
}
check "dovuvezuvir-replay replays a golden script headless (log, the window's 601 x 501 PNG)" replay

documents() {
  [ "$(man -w dovuvezuvir)" = /usr/share/man/man6/dovuvezuvir.6 ] &&
    [ -f /usr/share/applications/dovuvezuvir.desktop ] &&
    [ -f /usr/share/icons/hicolor/scalable/apps/dovuvezuvir.svg ] &&
    [ -f /usr/share/doc/veldo/LICENSE ]
}
check "the manual page, desktop entry, icon and licence are installed" documents

# The installed kit as a newcomer builds against it: pkg-config, the shared library found by the
# dynamic linker in /usr/lib, no rpath.
consumer() {
  mkdir -p "$tmp/consumer" && cd "$tmp/consumer" &&
    # shellcheck disable=SC2046 # the flags are meant to split into words
    cc -std=c11 "$source/tests/install/headless_check.c" -o headless_check \
      $(pkg-config --cflags --libs veldo) &&
    ldd headless_check | grep -Eq 'libveldo\.so\.1 => (/usr)?/lib/libveldo\.so\.1 ' &&
    ./headless_check
}
check "a C program builds with pkg-config against the installed kit and runs" consumer

# The same program as a web page, with the web kit's command from /usr/bin.
web_page() {
  mkdir -p "$tmp/web" && cd "$tmp/web" && cp "$source/tests/install/headless_check.c" mygame.c &&
    mkdir data && echo 1 >data/level.txt &&
    [ "$(command -v veldo-web-build)" = /usr/bin/veldo-web-build ] &&
    veldo-web-build mygame.c --files data -o page &&
    for file in index.html index.js index.wasm index.data; do [ -s "page/$file" ] || return 1; done &&
    grep -q 'data/level.txt' page/index.js
}
check "veldo-web-build makes a C program a page with its own files" web_page

# ---- apt-get purge ---------------------------------------------------------------------------------
echo "== apt-get purge $package $web_package"
files=$(dpkg-query -L "$package" "$web_package" | grep -v -e '^/\.$' -e '^/usr$' -e '^/usr/[a-z]*$')
$sudo apt-get purge -y -qq "$package" "$web_package" >"$tmp/purge.log" 2>&1
status=$?
installed=0
purged() {
  [ "$status" -eq 0 ] && ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed &&
    ! dpkg-query -W -f='${Status}' "$web_package" 2>/dev/null | grep -q installed
}
check "apt-get purge $package $web_package removes them" purged
nothing_left() {
  local path left=0
  for path in $files; do
    if [ -f "$path" ] || [ -L "$path" ]; then
      echo "left behind: $path"
      left=1
    fi
  done
  # The shell remembers where it found the programs that ran above; forget that before asking.
  hash -r
  ((left == 0)) && ! command -v dovuvezuvir && ! command -v veldo-web-build &&
    ! "$tmp/consumer/headless_check"
}
check "no file of $package or $web_package is left: the program built on it no longer starts" nothing_left
