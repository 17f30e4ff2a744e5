#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it. Run silently (/S) it installs the game, its
# replay tool, the fonts, the README and the licences for the user, with a Start-menu entry that
# has the game's icon and an entry in the list of installed apps. The installed replay tool draws
# what the Linux one draws (the fonts are found where they were installed); the game started from
# the Start-menu entry records into Documents\DOVUVEZUVIR. The uninstaller that list names, run
# silently, then removes every file, folder and registry key the installer made, and keeps the
# recording.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

shopt -s nullglob
setups=("$VELDO_WINDOWS_BUILD"/dovuvezuvir-*-windows-x64-setup.exe)
((${#setups[@]} == 1)) || fail "no single installer in $VELDO_WINDOWS_BUILD (make windows-package)"
prefix=$VELDO_WINDOWS_BUILD/wine
user=$prefix/drive_c/users/$(id -un)
installed=$user/AppData/Local/Programs/DOVUVEZUVIR
shortcut="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/DOVUVEZUVIR.lnk"
work_folder=$user/Documents/DOVUVEZUVIR
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DOVUVEZUVIR'
export WINEPREFIX=$prefix WINEDEBUG=-all

# Every process of the prefix has ended (the uninstaller's own copy included), and Wine has saved
# its registry.
wine_idle() { timeout 120 wineserver --wait || fail "Wine's programs did not end"; }
# Every file and folder of the prefix's drive C:, but for the temporary files' folder.
prefix_files() {
  (cd "$prefix/drive_c" && find . -path "./users/*/Temp" -prune -o -print) | LC_ALL=C sort
}
mentions_game() { grep -qi dovuvezuvir "$prefix"/*.reg; }
registry_value() { # NAME
  "$WINE_RUN" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

[ -L "$user/Documents" ] && fail "the prefix's Documents is a link out of it (tools/windows/wine-run.sh)"
# What a failed run of this test may have left.
rm -rf "$installed" "$shortcut" "$work_folder"
"$WINE_RUN" reg delete "$key" /f >/dev/null 2>&1
wine_idle
mentions_game && fail "the prefix's registry names the game before the installation"
prefix_files >"$ARTIFACTS/$TEST_NAME.before.txt"

"$WINE_RUN" "${setups[0]}" /S || fail "the installer failed"
for file in dovuvezuvir.exe dovuvezuvir-replay.exe; do
  cmp -s "$VELDO_WINDOWS_BUILD/$file" "$installed/$file" || fail "$file is not installed"
done
for file in README.txt LICENSE.txt fonts/LiberationSans-Regular.ttf \
  fonts/LiberationMono-Regular.ttf licenses/cairo.txt uninstall.exe; do
  [ -s "$installed/$file" ] || fail "$file is not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
# The entry's strings (UTF-16): its working folder, and its icon, the game's own.
entry=$(strings -el "$shortcut")
windows_user='C:\users\'$(id -un)
grep -qF "$windows_user\\Documents\\DOVUVEZUVIR" <<<"$entry" ||
  fail "the Start-menu entry's working folder is not Documents\\DOVUVEZUVIR: $entry"
grep -qF "$windows_user\\AppData\\Local\\Programs\\DOVUVEZUVIR\\dovuvezuvir.exe" <<<"$entry" ||
  fail "the Start-menu entry does not show the game's icon: $entry"
uninstaller=$(registry_value UninstallString)
[ "$(registry_value DisplayName)" = DOVUVEZUVIR ] && [ -n "$uninstaller" ] ||
  fail "the installed apps' list has no DOVUVEZUVIR with its uninstaller"
note "installed, with its Start-menu entry and its entry in the installed apps' list"

play=$(dirname "$0")/../../doc/play.scr
linux_replay "$play" "$ARTIFACTS/$TEST_NAME.linux.png"
"$WINE_RUN" "$installed/dovuvezuvir-replay.exe" --png "$ARTIFACTS/$TEST_NAME.installed.png" \
  "$play" >/dev/null 2>&1 || fail "the installed replay tool failed"
difference=$(python3 "$PNG_TOOL" same "$ARTIFACTS/$TEST_NAME.linux.png" \
  "$ARTIFACTS/$TEST_NAME.installed.png" 601 501) ||
  fail "the installed replay tool draws otherwise than the Linux one: $difference"
note "the installed replay tool draws what the Linux one draws"

# The game as the Start menu starts it.
"$WINE_RUN" start /unix "$shortcut" >/dev/null 2>&1 || fail "the Start-menu entry cannot be started"
wait_until "the window \"VELDO Graphics\"" find_window "VELDO Graphics"
GRAPHICS=$FOUND_WINDOW
press_keys "$GRAPHICS" ctrl+r
graphics_area
click_at $((AREA_X + 300)) $((AREA_Y + 350))
recorded() { [ -s "$work_folder/VELDO.SCR" ]; }
wait_until "a recording in Documents\\DOVUVEZUVIR" recorded
press_keys "$GRAPHICS" ctrl+q
wine_idle
grep -q "^VELDO_MOUSE(" "$work_folder/VELDO.SCR" || fail "the recording holds no click"
note "the game started from the Start menu records into Documents\\DOVUVEZUVIR"

# As Windows's list of installed apps runs the uninstaller, silently; it goes on in a copy of
# itself and returns at once.
program=$(sed -n 's/^"\(.*\)"$/\1/p' <<<"$uninstaller")
[ -n "$program" ] || fail "the uninstaller's command is not a quoted program: $uninstaller"
"$WINE_RUN" "$program" /S || fail "the uninstaller failed"
wine_idle
prefix_files >"$ARTIFACTS/$TEST_NAME.after.txt"
changes=$(diff "$ARTIFACTS/$TEST_NAME.before.txt" "$ARTIFACTS/$TEST_NAME.after.txt")
left=$(sed -n 's/^> //p' <<<"$changes")
gone=$(sed -n 's/^< //p' <<<"$changes")
[ -z "$gone" ] || fail "the uninstaller removed what was there before the installation: $gone"
expected=$(printf './users/%s/Documents/DOVUVEZUVIR\n./users/%s/Documents/DOVUVEZUVIR/VELDO.SCR' \
  "$(id -un)" "$(id -un)")
[ "$left" = "$expected" ] || fail "the uninstaller left other than the recording: $left"
! mentions_game || fail "the uninstaller left the game in the registry: $(grep -i dovuvezuvir \
  "$prefix"/*.reg)"
rm -rf "$work_folder" "$user"/Temp/~nsu*.tmp
note "uninstalled: no file, folder or registry key left but the recording"
note "ok"
