#!/usr/bin/env bash
# Tab through a table and past its last cell: opens a file with a table of two
# rows by two columns in the real program, clicks into the first cell, presses
# Tab until the caret is in the last cell and once more, which adds a row with
# the caret in its first cell, types a word there, saves with Ctrl+S and checks
# the saved bytes: three rows, the word in the first cell of the third, the
# cells of the first two as they were.
#
# The control of Qt 6.4 (QTextEdit) types a tab character on Tab in a table
# cell; the scenario waits for the control to move between cells on Tab
# (tests/rtfwriter.cmake registers it disabled until then).
#
# Usage: table_tab.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing.
set -euo pipefail

app=${1:?usage: table_tab.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo
e2e_require_a11y
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y

doc="$E2E_WORK/Tabelle.rtf"
printf '%s' '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs22 '\
'\trowd\trgaph108\trleft-108\clbrdrt\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \cellx3000\clbrdrt\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \cellx6000'\
'\pard\intbl Apfel\cell Birne\cell\row'\
'\trowd\trgaph108\trleft-108\clbrdrt\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \cellx3000\clbrdrt\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \cellx6000'\
'\pard\intbl Kirsche\cell Pflaume\cell\row'\
'\pard Ende\par}' > "$doc"
e2e_start_app "$app" "$doc"

e2e_wait_frame frame 20
a11y wait --app "$APP_PID" --role text --name "Text" --showing --timeout 20 >/dev/null \
  || fail "the document is not shown"
text=$(a11y find --app "$APP_PID" --role text --name "Text" --showing) || fail "no text to read"
[[ "$text" == *Apfel*Birne*Kirsche*Pflaume*Ende* ]] || fail "the text shown is \"$text\""

where=$(a11y center --app "$APP_PID" --showing --role text --name "Text" --at "Apfel") \
  || fail "no place of \"Apfel\" to click at"
# shellcheck disable=SC2086
xdotool mousemove $where click 1
# Birne, Kirsche, Pflaume (the last cell), then past it.
for _ in 1 2 3 4; do
  xdotool key --clearmodifiers Tab
  sleep 0.2
done
xdotool type --delay 40 "Quitte"
before=$(stat -c %Y.%s "$doc")
xdotool key --clearmodifiers ctrl+s
wait_for 10 sh -c '[ "$(stat -c %Y.%s "$1")" != "$2" ] && grep -q "Quitte" "$1"' sh "$doc" "$before" \
  || fail "Ctrl+S did not save the typed word: $(cat "$doc")"

rtf=$(tr -d '\r\n' < "$doc")
[[ "$rtf" != *'\tab'*Apfel* ]] \
  || fail "Tab typed tab characters into the first cell instead of moving to the next cell (no row added): $rtf"
rows=$(grep -o '\\row' <<<"$rtf" | wc -l)
[ "$rows" -eq 3 ] || fail "the saved file has $rows rows, not 3: $rtf"
# Each row: its definition, then its cells' paragraphs up to \row.
third=${rtf#*\\row}
third=${third#*\\row}
third=${third%%\\row*}
[[ "$third" =~ \\trowd.*\\cellx.*\\cellx ]] || fail "the third row has no definition of two cells: $third"
first_cell=${third#*\\intbl}
first_cell=${first_cell%%\\cell*}
[[ "$first_cell" == *Quitte* ]] || fail "the typed word is not in the first cell of the third row: $third"
cells=$(grep -o '\\cell\b' <<<"$third" | wc -l)
[ "$cells" -eq 2 ] || fail "the third row has $cells cells, not 2: $third"
second_cell=${third#*Quitte\\cell}
second_cell=${second_cell%%\\cell*}
[ -z "$(sed 's/\\[a-z]*-\{0,1\}[0-9]* \{0,1\}//g; s/[{}]//g' <<<"$second_cell")" ] \
  || fail "the second cell of the third row is not empty: $third"
[[ "$rtf" =~ Apfel\\cell.*Birne\\cell.*\\row.*Kirsche\\cell.*Pflaume\\cell.*\\row ]] \
  || fail "the first two rows are not as they were: $rtf"
[[ "$rtf" =~ \\row.*Ende\\par ]] || fail "the paragraph after the table is not after it: $rtf"
echo "ok: Tab past the last cell added a row; the word typed in its first cell is saved there"

e2e_stop_app
echo "PASS"
