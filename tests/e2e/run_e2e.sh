#!/usr/bin/env bash
# Drives the real velkor-edit under a virtual X server with xdotool:
#  1. opens an existing plain text file, types, saves with Ctrl+S and checks
#     the file (Windows-1252, CR LF line ends), then quits with Alt+F4;
#  2. starts without a file, types, quits with Alt+F4, answers "&Ja" and
#     names a file in the save dialog, and checks that it holds RTF.
#
# Usage: run_e2e.sh <path of velkor-edit> [screenshot.png]
# With a second argument, a picture of the frame with the document open is
# written there. Exits 77 (skipped) when a needed tool is missing, non-zero
# with a message on any failure. Every wait is bounded.
set -euo pipefail

app=${1:?usage: run_e2e.sh <velkor-edit> [screenshot.png]}
shot=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo iconv od
if [ -n "$shot" ] && ! command -v import >/dev/null; then
  skip "import (ImageMagick) is not installed"
fi
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x

start_app() {
  e2e_start_app "$app" "$@"
  e2e_wait_frame frame 20
  e2e_focus "$frame" 300 300
  sleep 1
}

quit_and_wait() {
  e2e_wait_exit 20 || fail "the program did not end"
}

# --- 1. an existing plain text file: type, Ctrl+S -----------------------------------
plain="$E2E_WORK/brief.txt"
printf 'eins\r\nzwei' >"$plain"
start_app "$plain"
xdotool key --clearmodifiers ctrl+End Return
xdotool type --delay 20 "Grüße aus Xvfb"
sleep 0.5
if [ -n "$shot" ]; then
  mkdir -p "$(dirname "$shot")"
  import -window "$frame" "$shot" || fail "the screenshot could not be taken"
  echo "screenshot: $shot"
fi
xdotool key --clearmodifiers ctrl+s
expected="$E2E_WORK/expected.txt"
printf 'eins\r\nzwei\r\nGr\xfc\xdfe aus Xvfb' >"$expected"
e2e_expect_file "$plain" "$expected" 10 \
  "Ctrl+S did not write the typed text as Windows-1252 with CR LF line ends"
echo "ok: Ctrl+S wrote the plain text file as Windows-1252 with CR LF"

# Unchanged since the save: Alt+F4 ends the program without a question.
xdotool key --clearmodifiers alt+F4
quit_and_wait
echo "ok: Alt+F4 ended the program"

# --- 2. a new document: type, Alt+F4, "&Ja", save-as dialog ------------------------
rtf="$E2E_WORK/neu.rtf"
start_app
xdotool type --delay 20 "Hallo Welt"
sleep 0.5
xdotool key --clearmodifiers alt+F4
prompt=$(find_window "Bestätigen" 10) || true
[ -n "$prompt" ] || fail "Alt+F4 on a changed document did not ask \"Änderungen in Unbenannt Speichern?\""
xdotool mousemove --window "$prompt" 10 10
sleep 0.5
xdotool key --clearmodifiers Return     # "&Ja" is the default button
dialog=$(find_window "Speichern" 10) || true
[ -n "$dialog" ] || fail "\"&Ja\" did not open the save dialog"
xdotool mousemove --window "$dialog" 10 10
sleep 0.5
xdotool type --delay 10 "$rtf"
xdotool key --clearmodifiers Return
quit_and_wait
[ -f "$rtf" ] || fail "the save dialog did not write $rtf"
head -c 5 "$rtf" | grep -q '^{\\rtf' || fail "$rtf does not start with {\\rtf: $(head -c 40 "$rtf")"
grep -q 'Hallo Welt' "$rtf" || fail "$rtf does not hold the typed text"
echo "ok: the new document was saved as RTF through the close prompt"
echo "PASS"
