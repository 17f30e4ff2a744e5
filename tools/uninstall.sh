#!/usr/bin/env bash
# Removes what tools/install.sh installed into PREFIX, from the list it left there
# (PREFIX/share/veldo/installed-files.txt): every file (under $DESTDIR when that is set), the list
# itself, then every directory the install created, deepest first, if it is empty now. Directories
# that were there before the install stay, and so does anything else in them.
# Usage: uninstall.sh PREFIX
set -euo pipefail
prefix=${1:?usage: uninstall.sh PREFIX}
destdir=${DESTDIR:-}
case "$prefix" in /*) ;; *) prefix=$(realpath -m -- "$prefix") ;; esac
list=$destdir$prefix/share/veldo/installed-files.txt
if [ ! -f "$list" ]; then
  echo "uninstall: nothing was installed into $destdir$prefix ($list does not exist;" \
    "\`make install\` writes it)" >&2
  exit 1
fi
entries=$(cat "$list")

files=0
while IFS= read -r line; do
  case "$line" in
  "" | */) ;;
  *)
    if [ -e "$destdir$line" ] || [ -L "$destdir$line" ]; then
      rm -f -- "$destdir$line"
      files=$((files + 1))
    fi
    ;;
  esac
done <<<"$entries"

directories=0
while IFS= read -r directory; do
  if rmdir -- "$destdir$directory" 2>/dev/null; then
    directories=$((directories + 1))
  elif [ -d "$destdir$directory" ]; then
    echo "uninstall: kept $destdir$directory, which holds other files" >&2
  fi
done < <(grep '/$' <<<"$entries" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)

# The dynamic linker's cache forgets the removed library, as `make install` had it learn it.
if [ "$(id -u)" -eq 0 ] && [ -z "$destdir" ] && command -v ldconfig >/dev/null; then
  ldconfig
fi
echo "uninstall: removed $files files and $directories directories"
