#!/usr/bin/env bash
# Spell checking in the real program with the German dictionary of
# hunspell-de-de: types "Hallo Welt, das ist ein Fehlr" into an empty text
# file and checks on a screenshot that a red wave runs under "Fehlr" and
# under no other word (where the words are on screen comes from the
# accessibility tree); right-clicks "Fehlr", picks "Fehler" from the context
# menu, checks that the wave is gone, saves with Ctrl+S and checks the file.
#
# Usage: spelling.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool or the dictionary is missing.
set -euo pipefail

app=${1:?usage: spelling.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo import
e2e_require_a11y
[ -f /usr/share/hunspell/de_DE.dic ] || skip "the German dictionary (hunspell-de-de) is not installed"
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y
# Enchant's personal word lists go to the test's own configuration folder.
unset ENCHANT_CONFIG_DIR

doc="$E2E_WORK/Brief.txt"
: >"$doc"
e2e_start_app "$app" "$doc"
frame=$(find_window "Velkor-Edit" 20) || true
[ -n "$frame" ] || fail "the frame window did not appear"
a11y wait --app "$APP_PID" --role text --name "Text" --showing --timeout 20 >/dev/null \
  || fail "the document's text is not shown"
where=$(a11y center --app "$APP_PID" --role text --name "Text" --showing) || fail "no text control"
# shellcheck disable=SC2086
xdotool mousemove $where click 1
sleep 0.3

sentence="Hallo Welt, das ist ein Fehlr"
xdotool type --delay 30 "$sentence"
a11y wait --app "$APP_PID" --role text --name "Text" --text "$sentence" --timeout 10 >/dev/null \
  || fail "the typed sentence is not in the text"
# Away from the text, so that the pointer hides nothing.
xdotool mousemove 0 0

# The red runs under the line of text, and where each word is.
extents() { a11y extents --app "$APP_PID" --role text --name "Text" --showing "$@"; }
red_runs() {
  local x y w h
  read -r x y w h < <(extents --at "$sentence") || fail "no extents of the sentence"
  import -window root -depth 8 "ppm:$E2E_WORK/shot.ppm"
  # From the line's top to a few pixels below it, across the whole control.
  local cx cy cw ch
  read -r cx cy cw ch < <(extents) || fail "no extents of the text control"
  python3 "$here/redmarks.py" "$E2E_WORK/shot.ppm" "$cx" "$y" "$cw" "$((h + 6))"
}
read -r fx _ fw _ < <(extents --at "Fehlr") || fail "no extents of \"Fehlr\""

runs=""
end=$((SECONDS + 15))
until [ -n "$runs" ]; do
  [ "$SECONDS" -lt "$end" ] || fail "no red wave appeared under the text"
  sleep 0.5
  runs=$(red_runs)
done
sleep 1 # every word has been checked by now
runs=$(red_runs)
echo "red runs (x1 x2): $(echo "$runs" | tr '\n' ',') \"Fehlr\" from $fx, $fw wide"
while read -r a b; do
  if [ "$a" -lt $((fx - 2)) ] || [ "$b" -gt $((fx + fw + 2)) ]; then
    fail "a red wave from x=$a to x=$b is not under \"Fehlr\" ($fx to $((fx + fw)))"
  fi
done <<<"$runs"
covered=0
while read -r a b; do covered=$((covered + b - a + 1)); done <<<"$runs"
[ "$covered" -ge $((fw * 3 / 4)) ] || fail "the wave under \"Fehlr\" covers $covered of $fw pixels"
echo "ok: only \"Fehlr\" is marked"

# The context menu on "Fehlr". Qt leaves popup menus out of the tree: their
# items are read as a screen reader learns of them, as the keyboard moves
# over them.
# The listener runs as its own process (exec), so that it is stopped by its id.
(exec "$_e2e_python" "$here/a11y.py" focus --app "$APP_PID" --seconds 60) >"$E2E_WORK/focus.txt" 2>&1 &
focus_pid=$!
e2e_on_cleanup "kill $focus_pid 2>/dev/null"
sleep 1
where=$(a11y center --app "$APP_PID" --role text --name "Text" --at "Fehlr") || fail "no place of \"Fehlr\""
# shellcheck disable=SC2086
xdotool mousemove $where click 3
sleep 0.5
focused() { tail -n 1 "$E2E_WORK/focus.txt" | sed -n 's/^menu item "\(.*\)".*/\1/p'; }
# Down through the whole menu, noting each item.
items=()
for _ in $(seq 20); do
  xdotool key Down
  sleep 0.3
  item=$(focused)
  [ -n "$item" ] || continue
  [ "${#items[@]}" -eq 0 ] || [ "$item" != "${items[0]}" ] || break # round once
  items+=("$item")
done
menu=$(printf '%s|' "${items[@]}")
echo "context menu: $menu"
own="Zum Wörterbuch hinzufügen|Ignorieren|Rückgänig|Ausschneiden|Kopieren|Einfügen|Löschen|Alles makieren|"
[[ "$menu" == *"|$own" ]] || fail "the context menu does not end in the spelling items and its own: $menu"
suggestions=${menu%"$own"}
[[ "|$suggestions" == *"|Fehler|"* ]] || fail "the context menu offers no \"Fehler\": $menu"
[ "$(tr -cd '|' <<<"$suggestions" | wc -c)" -le 7 ] || fail "more than seven suggestions: $suggestions"
# Up to "Fehler", and take it.
for _ in $(seq 20); do
  [ "$(focused)" = "Fehler" ] && break
  xdotool key Up
  sleep 0.3
done
[ "$(focused)" = "Fehler" ] || fail "the keyboard did not reach \"Fehler\""
xdotool key Return
fixed="Hallo Welt, das ist ein Fehler"
a11y wait --app "$APP_PID" --role text --name "Text" --text "$fixed" --timeout 10 >/dev/null \
  || fail "choosing \"Fehler\" did not replace the word"
xdotool mousemove 0 0
sentence=$fixed
sleep 1
runs=$(red_runs)
[ -z "$runs" ] || fail "red waves are left after the correction: $runs"
echo "ok: \"Fehler\" from the context menu replaced the word, nothing is marked"

where=$(a11y center --app "$APP_PID" --role text --name "Text" --showing)
# shellcheck disable=SC2086
xdotool mousemove $where
xdotool key --clearmodifiers ctrl+s
expected="$E2E_WORK/expected.txt"
printf '%s' "$fixed" >"$expected"
e2e_expect_file "$doc" "$expected" 10 "the saved file does not hold the corrected sentence"
echo "ok: saved as typed and corrected"

xdotool key --clearmodifiers alt+F4
e2e_wait_exit 20 || fail "the program did not end"
echo "PASS"
