#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own Wine prefix, which is made the first time:
#
#   bash tools/windows/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#
# The prefix is made once (about 11 s) and then shared by every test of the build; a lock keeps two
# tests from making it at once. Wine's Mono and Gecko add-ons, which it would offer to download,
# are never asked for, and its own log stays quiet. The program's exit status is this script's.
set -euo pipefail
[ $# -ge 2 ] || {
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]" >&2
  exit 2
}
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The mark names the way the prefix is made: a prefix made an earlier way (a build folder kept from
# before) is made ready again this way.
ready=$prefix/.veldo-ready-2
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  exec 8>"$prefix.lock"
  flock 8
  if [ ! -f "$ready" ]; then
    wineboot --init >/dev/null 2>&1 || {
      echo "wine-run: wineboot could not make the prefix $prefix" >&2
      exit 1
    }
    wineserver --wait
    # The user's folders (Documents, Desktop, ...) are the prefix's own, as on Windows, instead of
    # Wine's links to this machine's home folder: what a program writes there stays in the prefix.
    for folder in "$prefix"/drive_c/users/*/*; do
      if [ -L "$folder" ]; then
        rm "$folder"
        mkdir "$folder"
      fi
    done
    touch "$ready"
  fi
  exec 8>&-
fi
exec wine "$@"
