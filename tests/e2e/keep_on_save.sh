#!/usr/bin/env bash
# What the program cannot edit survives an edit and a save: opens a letter
# with a letterhead (a header) and a link in the real program, types a word
# at its end, saves with Ctrl+S and checks the saved bytes: the header with
# its text, the link's field with its target and shown text, the new word.
#
# Usage: keep_on_save.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing.
set -euo pipefail

app=${1:?usage: keep_on_save.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo
e2e_require_a11y
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y

doc="$E2E_WORK/Brief.rtf"
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\header \pard\qr\f0\fs20 Briefkopf M\'"'"'fcller GmbH\par}'\
'\pard\f0\fs22 Sehr geehrte Damen und Herren, siehe '\
'{\field{\*\fldinst HYPERLINK "https://example.org/preise"}{\fldrslt Preisliste}} und Anlage\par}' > "$doc"
e2e_start_app "$app" "$doc"

e2e_wait_frame frame 20
a11y wait --app "$APP_PID" --role text --name "Text" --showing --timeout 20 >/dev/null \
  || fail "the document is not shown"
# The link's text is the text shown; the header is not in the body.
text=$(a11y find --app "$APP_PID" --role text --name "Text" --showing) || fail "no text to read"
[[ "$text" == *"siehe Preisliste und Anlage"* ]] || fail "the text shown is \"$text\""
[[ "$text" != *Briefkopf* ]] || fail "the header shows as body text: \"$text\""

where=$(a11y center --app "$APP_PID" --showing --role text --name "Text") || fail "no text to click"
# shellcheck disable=SC2086
xdotool mousemove $where click 1
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 40 " beigelegt"
before=$(stat -c %Y.%s "$doc")
xdotool key --clearmodifiers ctrl+s
wait_for 10 sh -c '[ "$(stat -c %Y.%s "$1")" != "$2" ] && grep -q "beigelegt" "$1"' sh "$doc" "$before" \
  || fail "Ctrl+S did not save the typed word: $(cat "$doc")"

rtf=$(tr -d '\r\n' < "$doc")
[[ "$rtf" =~ \{\\header[^}]*Briefkopf\ M\\\'fcller\ GmbH ]] \
  || fail "the header is not in the saved file: $rtf"
[[ "$rtf" =~ \\fldinst[^}]*HYPERLINK\ \"https://example.org/preise\" ]] \
  || fail "the link's target is not in the saved file: $rtf"
[[ "$rtf" =~ \\fldrslt[^}]*Preisliste ]] || fail "the link's text is not its field's result: $rtf"
[[ "$rtf" =~ Anlage\ beigelegt ]] || fail "the typed word is not where it was typed: $rtf"
echo "ok: header, link and the typed word are in the saved file"

e2e_stop_app
echo "PASS"
