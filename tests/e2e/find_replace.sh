#!/usr/bin/env bash
# Find and replace in the real velkor-edit under a virtual X server:
#  1. opens a plain text file, opens the find dialog with Ctrl+F, types a word
#     in another letter case and presses Enter, closes the dialog and types
#     over the found word;
#  2. opens the replace dialog with Ctrl+R, fills in both texts and presses
#     "&Alle ersetzen" (Alt+A), closes it, saves with Ctrl+S and checks the
#     file: only the matches behind the caret are replaced.
#
# Usage: find_replace.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing, non-zero with a message on
# any failure. Every wait is bounded.
set -euo pipefail

app=${1:?usage: find_replace.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo od
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x

# Pointer and keyboard onto the window $1.
focus() {
  e2e_focus "$1" 20 20
  sleep 0.5
}

# "Apfel Birne Äpfel", CR LF, "Äpfel Ende" in Windows-1252.
doc="$E2E_WORK/obst.txt"
printf 'Apfel Birne \xc4pfel\r\n\xc4pfel Ende' >"$doc"
e2e_start_app "$app" "$doc"
e2e_wait_frame frame 20
focus "$frame"
sleep 0.5

# --- 1. Ctrl+F, a word in other letters' case, Enter ---------------------------------
xdotool key --clearmodifiers ctrl+Home ctrl+f
find=$(find_window "^Suchen$" 10) || true
[ -n "$find" ] || fail "Ctrl+F did not open the find dialog \"Suchen\""
focus "$find"
xdotool type --delay 20 "birne"
xdotool key --clearmodifiers Return
sleep 0.5
xdotool key --clearmodifiers Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^Suchen\$' >/dev/null" \
  || fail "Escape did not close the find dialog"
focus "$frame"
xdotool type --delay 20 "Pflaume"    # over the selection Enter found

# --- 2. Ctrl+R, replace-all from the caret ----------------------------------------------
xdotool key --clearmodifiers ctrl+r
replace=$(find_window "^Ersetzen$" 10) || true
[ -n "$replace" ] || fail "Ctrl+R did not open the replace dialog \"Ersetzen\""
focus "$replace"
xdotool type --delay 20 "äpfel"
xdotool key --clearmodifiers Tab
xdotool type --delay 20 "Nüsse"
xdotool key --clearmodifiers alt+a
sleep 0.5
if xdotool search --onlyvisible --name '^Velkor-Edit 2.0$' >/dev/null 2>&1; then
  fail "replace-all showed a message"
fi
xdotool key --clearmodifiers Escape
focus "$frame"
xdotool key --clearmodifiers ctrl+s

expected="$E2E_WORK/expected.txt"
printf 'Apfel Pflaume N\xfcsse\r\nN\xfcsse Ende' >"$expected"
e2e_expect_file "$doc" "$expected" 10 \
  "find, typing over the match and replace-all did not give the expected file"
echo "ok: Ctrl+F found \"Birne\", typing replaced it, replace-all changed both \"Äpfel\" behind the caret"

xdotool key --clearmodifiers alt+F4
e2e_wait_exit 20 || fail "the program did not end"
echo "PASS"
