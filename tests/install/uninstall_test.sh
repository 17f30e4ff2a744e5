#!/usr/bin/env bash
# `make install` installs what is built and builds nothing; `make uninstall` removes exactly what
# `make install` installed: into a prefix that already holds other software's files and
# directories, and into a staging directory (DESTDIR), the tree after install then uninstall is the
# tree before, file for file, directory for directory. The list of what was installed is kept in
# the prefix, not in the build. A second uninstall has nothing to remove and says so, and an
# install from a build directory where nothing is built says what to run.
# Usage: uninstall_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The desktop build alone: the web kit's install is the web kit test's.
make_in_source() {
  make --no-print-directory -C "$source" BUILD="$build" WEB_BUILD="$tmp/no-web-build" "$@"
}

# build_times: what a build makes, with its modification times: the libraries, programs and
# configured files at the top of the build and the examples (CMake's install lists aside, and the
# folders where other tests running meanwhile write, such as Testing/).
build_times() {
  find "$build" "$build/examples" -maxdepth 1 -type f ! -name 'install_manifest*' -printf '%T@ %p\n' |
    sort
}
# lists_in_build: the lists of installed files in the build directory (CMake's, or one of ours).
lists_in_build() {
  find "$build" -maxdepth 1 \( -name 'install_manifest*' -o -name 'installed-files*' \) | sort
}

# snapshot DIR: every path under DIR with its kind and, for a file, its checksum.
snapshot() {
  (cd "$1" && find . -printf '%y %p\n' | sort | while read -r kind path; do
    if [ "$kind" = f ]; then
      echo "$kind $path $(md5sum <"$path" | cut -c1-32)"
    else
      echo "$kind $path"
    fi
  done)
}

# round_trip NAME ROOT LIST INSTALL-ARGUMENTS...: install, check, uninstall, compare with before.
round_trip() {
  local name=$1 root=$2 installed=$3
  shift 3
  snapshot "$root" >"$tmp/$name.before"
  build_times >"$tmp/$name.build-before"
  lists_in_build >"$tmp/$name.lists-before"
  make_in_source install "$@" >"$tmp/$name.install.log" 2>&1 ||
    { cat "$tmp/$name.install.log"; fail "$name: make install failed"; }
  build_times | cmp -s - "$tmp/$name.build-before" || fail "$name: make install changed the build"
  [ -s "$installed" ] || fail "$name: make install kept no list of its files in $installed"
  local new_lists
  new_lists=$(lists_in_build | comm -13 "$tmp/$name.lists-before" -)
  [ -z "$new_lists" ] || fail "$name: make install left a list of its files in the build: $new_lists"
  local count
  count=$(wc -l <"$installed")
  ((count >= 20)) || fail "$name: only $count files installed"
  find "$root" -name dovuvezuvir -type f | grep -q . || fail "$name: the game is not installed"
  make_in_source uninstall "$@" >"$tmp/$name.uninstall.log" 2>&1 ||
    { cat "$tmp/$name.uninstall.log"; fail "$name: make uninstall failed"; }
  snapshot "$root" >"$tmp/$name.after"
  diff "$tmp/$name.before" "$tmp/$name.after" >"$tmp/$name.diff" ||
    { cat "$tmp/$name.diff"; fail "$name: the tree after make uninstall is not the tree before"; }
  echo "$name: $count files and directories installed and removed, the rest untouched"
}

# A prefix already in use: shared directories, some empty, some with other files.
prefix="$tmp/prefix"
mkdir -p "$prefix/bin" "$prefix/lib/cmake/Other" "$prefix/include" "$prefix/share/man/man6" \
  "$prefix/share/applications" "$prefix/share/icons/hicolor/scalable/apps" "$prefix/share/doc"
echo other >"$prefix/bin/other-game"
echo other >"$prefix/lib/cmake/Other/OtherConfig.cmake"
echo other >"$prefix/share/applications/other.desktop"
echo other >"$prefix/share/icons/hicolor/scalable/apps/other.svg"
round_trip prefix "$prefix" "$prefix/share/veldo/installed-files.txt" PREFIX="$prefix"

# Staged: the paths are the prefix's, the files under DESTDIR.
mkdir -p "$tmp/stage"
round_trip staged "$tmp/stage" "$tmp/stage/usr/share/veldo/installed-files.txt" PREFIX=/usr \
  DESTDIR="$tmp/stage"

if make_in_source uninstall PREFIX="$prefix" >"$tmp/again.log" 2>&1; then
  fail "a second make uninstall succeeds with nothing installed"
fi
grep -q 'nothing was installed' "$tmp/again.log" || fail "a second make uninstall says: $(cat "$tmp/again.log")"

# Nothing built: the install says what to run, and installs nothing.
mkdir "$tmp/empty-build"
if make --no-print-directory -C "$source" BUILD="$tmp/empty-build" WEB_BUILD="$tmp/no-web-build" \
  PREFIX="$tmp/unused" install >"$tmp/unbuilt.log" 2>&1; then
  fail "make install succeeds with nothing built"
fi
grep -q 'nothing is built in .*run `make` first' "$tmp/unbuilt.log" ||
  fail "make install with nothing built says: $(cat "$tmp/unbuilt.log")"
[ ! -e "$tmp/unused" ] || fail "make install with nothing built made $tmp/unused"
echo "make install installs what is built, and make uninstall removes exactly that"
