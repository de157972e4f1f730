#!/usr/bin/env bash
# Nothing typed is lost when the program is killed: types into an opened RTF
# file and into a new document, waits for their recovery copies, kills the
# program with SIGKILL, starts it again, reopens both from the recovery
# dialog, checks their text, captions and modified marks, saves both (the
# new one under a name asked for) and checks the saved files and that no
# copy is left.
#
# Usage: recovery.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing.
set -euo pipefail

app=${1:?usage: recovery.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo
e2e_require_a11y
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y

click_on() {
  local where
  where=$(a11y center --app "$APP_PID" --showing "$@") || fail "nothing to click for $*"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}
copies() {
  find "$VELKOR_RECOVERY_DIR" -type f \( -name '*.info' -o -name '*.rtf' \) 2>/dev/null | sort
}
count_copies() {
  [ "$(find "$VELKOR_RECOVERY_DIR" -type f -name '*.info' 2>/dev/null | wc -l)" -eq "$1" ]
}

doc="$E2E_WORK/Angebot.rtf"
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\f0\fs22 Anfang\par}' > "$doc"
cp "$doc" "$E2E_WORK/original.rtf"
e2e_start_app "$app" "$doc"
e2e_wait_frame frame 20
a11y wait --app "$APP_PID" --role text --name "Text" --text "Anfang" --showing --timeout 20 >/dev/null \
  || fail "the file is not shown"
click_on --role text --name "Text"
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 40 " getippt"
xdotool key --clearmodifiers ctrl+n
a11y wait --app "$APP_PID" --role text --name "Text" --text "" --showing --timeout 10 >/dev/null \
  || fail "Ctrl+N gave no new document"
click_on --role text --name "Text" --text ""
xdotool type --delay 40 "Neuer Text"

# A few seconds after typing stops both have their copy.
wait_for 20 count_copies 2 || fail "no two recovery copies: $(copies)"
grep -q "Anfang getippt" $(copies) || fail "no copy holds the typed word"
grep -q "Neuer Text" $(copies) || fail "no copy holds the new document's text"

kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
cmp -s "$doc" "$E2E_WORK/original.rtf" || fail "the original file was written to before a save"

e2e_start_app "$app"
a11y wait --app "$APP_PID" --role dialog --name "Dokumente wiederherstellen" --timeout 20 >/dev/null \
  || fail "no recovery dialog after the kill"
a11y find --app "$APP_PID" --window "Dokumente wiederherstellen" --name "Angebot.rtf" >/dev/null \
  || fail "the dialog does not list Angebot.rtf: $(a11y dump --app "$APP_PID" --window "Dokumente wiederherstellen")"
a11y find --app "$APP_PID" --window "Dokumente wiederherstellen" --name "$E2E_WORK" >/dev/null \
  || fail "the dialog does not list the folder"
a11y do --app "$APP_PID" --role "push button" --name "Wiederherstellen" >/dev/null \
  || fail "no button \"Wiederherstellen\""
a11y wait --app "$APP_PID" --role dialog --name "Dokumente wiederherstellen" --gone --timeout 10 >/dev/null \
  || fail "the dialog stays"

a11y wait --app "$APP_PID" --role text --name "Text" --text "Anfang getippt" --timeout 10 >/dev/null \
  || fail "the opened file's copy was not reopened"
a11y wait --app "$APP_PID" --role text --name "Text" --text "Neuer Text" --timeout 10 >/dev/null \
  || fail "the new document's copy was not reopened"
# The window list names the reopened windows by their original captions.
click_on --role "menu item" --name "Fenster"
a11y wait --app "$APP_PID" --name-re "^[0-9] $E2E_WORK/Angebot\.rtf$" --showing --timeout 10 >/dev/null \
  || fail "no window captioned $doc: $(a11y dump --app "$APP_PID" | grep -i fenster -A8)"
[ "$(a11y find --app "$APP_PID" --name-re '^[0-9] Unbenannt$' --showing | grep -c Unbenannt)" -ge 2 ] \
  || fail "the new document's window is not \"Unbenannt\""
xdotool key Escape
cmp -s "$doc" "$E2E_WORK/original.rtf" || fail "reopening wrote to the original file"

# The last one reopened is active: the new document, which asks for a name.
a11y wait --app "$APP_PID" --role label --name "Geändert" --showing --timeout 5 >/dev/null \
  || fail "the reopened document is not marked as modified"
click_on --role text --name "Text" --text "Neuer Text"
xdotool key --clearmodifiers ctrl+s
a11y wait --app "$APP_PID" --role dialog --timeout 10 >/dev/null || fail "no save dialog for the new document"
sleep 1
xdotool type --delay 20 "$E2E_WORK/Neu.rtf"
xdotool key Return
wait_for 10 grep -q "Neuer Text" "$E2E_WORK/Neu.rtf" || fail "the new document was not saved under its name"

# Then the file's window, through the window list.
click_on --role "menu item" --name "Fenster"
sleep 0.5
click_on --name-re "^[0-9] $E2E_WORK/Angebot\.rtf$"
sleep 0.5
click_on --role text --name "Text" --text "Anfang getippt"
xdotool key --clearmodifiers ctrl+s
wait_for 10 grep -q "Anfang getippt" "$doc" || fail "Ctrl+S did not save the reopened text to $doc: $(cat "$doc")"
head -c 5 "$doc" | grep -q '{\\rtf' || fail "the original file is no longer RTF"

wait_for 10 count_copies 0 || fail "copies are left after saving: $(copies)"
[ -z "$(copies)" ] || fail "copies are left after saving: $(copies)"
echo "ok: both documents came back after SIGKILL and were saved; no copy is left"

e2e_stop_app
echo "PASS"
