#!/usr/bin/env bash
# Installs what is built into PREFIX (under $DESTDIR when that is set), building nothing: the
# build in BUILD_DIR, and the web kit of WEB_BUILD_DIR when `make web` has built it. Writes the
# list of what it installed to PREFIX/share/veldo/installed-files.txt for tools/uninstall.sh: every
# file, one absolute path a line, then every directory that did not exist before, with a trailing
# slash, so that an uninstall removes exactly those. The directories are found by installing into
# a scratch directory first.
# Usage: install.sh BUILD_DIR WEB_BUILD_DIR PREFIX
set -euo pipefail
usage="usage: install.sh BUILD_DIR WEB_BUILD_DIR PREFIX"
build=${1:?$usage}
web=${2:?$usage}
prefix=${3:?$usage}
destdir=${DESTDIR:-}
case "$prefix" in /*) ;; *) prefix=$(realpath -m -- "$prefix") ;; esac
list_path=$prefix/share/veldo/installed-files.txt

fail() {
  echo "install: $*" >&2
  exit 1
}
[ -f "$build/CMakeCache.txt" ] ||
  fail "nothing is built in $build: run \`make\` first (make install installs what is built, and builds nothing)"
# The web kit, when its build has got as far as its command.
projects=("$build")
components=("")
if [ -f "$web/CMakeCache.txt" ] && [ -f "$web/web-kit/veldo-web-build" ]; then
  projects+=("$web")
  components+=(web)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# install_all DESTDIR: every project into the prefix under DESTDIR; its files' list on stdout.
install_all() {
  local i manifest
  for i in "${!projects[@]}"; do
    manifest=${projects[$i]}/install_manifest${components[$i]:+_${components[$i]}}.txt
    DESTDIR="$1" cmake --install "${projects[$i]}" --prefix "$prefix" \
      ${components[$i]:+--component "${components[$i]}"} >"$scratch/install.log" 2>&1 || {
      cat "$scratch/install.log" >&2
      return 1
    }
    cat "$manifest"
    echo
    # CMake leaves its own list in the build directory; the list that counts is the prefix's.
    rm -f "$manifest"
  done
}

install_all "$scratch/tree" >"$scratch/files" ||
  fail "$build is not completely built: run \`make\`$([ ${#projects[@]} -gt 1 ] && echo " and \`make web\`") first (make install installs what is built, and builds nothing)"
echo "$list_path" >>"$scratch/files"
declare -A created=()
while IFS= read -r file; do
  [ -n "$file" ] || continue
  directory=$(dirname -- "$file")
  while [ "$directory" != / ] && [ ! -d "$destdir$directory" ]; do
    created["$directory"]=1
    directory=$(dirname -- "$directory")
  done
done <"$scratch/files"

install_all "$destdir" >"$scratch/files" || fail "the install into $destdir$prefix failed"
mkdir -p "$(dirname -- "$destdir$list_path")"
{
  grep -v '^$' "$scratch/files"
  echo "$list_path"
  for directory in "${!created[@]}"; do echo "$directory/"; done
} >"$destdir$list_path"
echo "install: $(grep -vc '/$' "$destdir$list_path") files into $destdir$prefix$([ ${#projects[@]} -gt 1 ] && echo ", the web kit included" || echo "; \`make web\` first puts the web kit (veldo-web-build) in too"); the list is $destdir$list_path"
