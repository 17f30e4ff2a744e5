#!/usr/bin/env bash
# The Windows game's Run menu under Wine, read from the window's native menu: every entry in order
# with its shortcut, the informational entries greyed, and the check marks of Logging and Record
# following Ctrl+L and Ctrl+R.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
source "$(dirname "$0")/wine_lib.sh"

# expected_menu <logging mark> <record mark>: the menu as it must read.
expected_menu() {
  cat <<MENU
client 601x501
menu &Run [popup]
entry &Animate\\tCtrl+A
entry &Halt animation\\tCtrl+H
entry Advance one &frame\\tCtrl+F
separator
entry &Logging\\tCtrl+L$1
separator
entry &Record Script\\tCtrl+R$2
entry &Playback Script\\tCtrl+P
entry Play &One Script\\tCtrl+O
separator
entry &Quit\\tCtrl+Q
separator
entry CONTACTS: [greyed]
entry MAC: see "Contacts and updates" in README.md [greyed]
entry WINDOWS: see "Contacts and updates" in README.md [greyed]
entry UPDATES: see "Contacts and updates" in README.md [greyed]
MENU
}
menu_reads() {
  probe "VELDO Graphics"
  [ "$PROBED" = "$(expected_menu "$1" "$2")" ]
}
check_menu() { # <what> <logging mark> <record mark>
  local deadline=$((SECONDS + WAIT_LIMIT))
  until menu_reads "$2" "$3"; do
    ((SECONDS < deadline)) || fail "expected the Run menu $1; it reads:"$'\n'"$PROBED"
    sleep 0.2
  done
}

start_game menu
# The game turns logging off as it starts.
check_menu "as the game starts" "" ""
press_keys "$GRAPHICS" ctrl+l
check_menu "with Logging checked after Ctrl+L" " [checked]" ""
press_keys "$GRAPHICS" ctrl+r
check_menu "with Record checked after Ctrl+R" " [checked]" " [checked]"
press_keys "$GRAPHICS" ctrl+l ctrl+r
check_menu "with both unchecked again" "" ""
note "the Run menu's entries, greyed entries and check marks are right"

press_keys "$GRAPHICS" ctrl+q
game_ends_with 0
note "ok"
