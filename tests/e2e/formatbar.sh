#!/usr/bin/env bash
# The format bar on the real program: opens an RTF file, selects a word with
# the keyboard, clicks "F" and picks 24 from the size box's list with the
# mouse, saves with Ctrl+S and checks the RTF (bold, \fs48 on that word
# only), then moves the caret and reads from the accessibility tree what the
# bar shows: "F" up and 11 in plain text, "F" down and 24 in the word.
#
# Usage: formatbar.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing.
set -euo pipefail

app=${1:?usage: formatbar.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo
e2e_require_a11y
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y

doc="$E2E_WORK/Brief.rtf"
printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs22 Hallo Welt Ende\par}' > "$doc"
e2e_start_app "$app" "$doc"

frame=$(find_window "Velkor-Edit" 20) || true
[ -n "$frame" ] || fail "the frame window did not appear"
a11y wait --app "$APP_PID" --role text --name "Text" --text "Hallo Welt Ende" --showing --timeout 20 >/dev/null \
  || fail "the document's text is not shown"

click_on() {
  local where
  where=$(a11y center --app "$APP_PID" --showing "$@") || fail "nothing to click for $*"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}

# What the bar shows: the state of "F" and the size box's text.
bold_shown() {
  local line
  line=$(a11y find --app "$APP_PID" --role "check box" --name "F") || fail "no button \"F\""
  [[ "$line" == *checked* ]] && echo down || echo up
}
expect_bar() { # $1: up/down, $2: size
  local end=$((SECONDS + 10))
  until [ "$(bold_shown)" = "$1" ] \
      && a11y find --app "$APP_PID" --role "combo box" --name "$2" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$end" ]; then
      a11y dump --app "$APP_PID" --depth 6 | grep -E 'check box|combo box' >&2 || true
      fail "the bar does not show \"F\" $1 and size $2 ($3)"
    fi
    sleep 0.2
  done
  echo "ok: the bar shows \"F\" $1 and size $2 ($3)"
}

# Select "Welt" with the keyboard, in the text.
click_on --role text --name "Text"
xdotool key --clearmodifiers ctrl+Home
for _ in 1 2 3 4 5 6; do xdotool key Right; done
for _ in 1 2 3 4; do xdotool key shift+Right; done
expect_bar up 11 "\"Welt\" selected"

click_on --role "check box" --name "F"
expect_bar down 11 "after the click on \"F\""

# Pick 24 from the size box's list: open it at its arrow, click the item.
read -r cx cy < <(a11y center --app "$APP_PID" --showing --role "combo box" --name "11") \
  || fail "no size box showing 11"
xdotool mousemove $((cx + 22)) "$cy" click 1
a11y wait --app "$APP_PID" --role "list item" --name "24" --showing --timeout 10 >/dev/null \
  || fail "the size box's list did not open"
click_on --role "list item" --name "24"
expect_bar down 24 "after picking 24"

xdotool key --clearmodifiers ctrl+s
wait_for 10 grep -q 'fs48' "$doc" || fail "Ctrl+S did not write the new size: $(cat "$doc")"
rtf=$(tr -d '\r\n' < "$doc")
# "Welt" is bold at 24 points, the rest plain at 11.
[[ "$rtf" =~ \\b[^0-9a-z][^}]*\\fs48[^}]*Welt ]] || [[ "$rtf" =~ \\fs48[^}]*\\b[^0-9a-z][^}]*Welt ]] \
  || fail "\"Welt\" is not written bold at 24 points: $rtf"
[[ "$rtf" =~ \\fs22[^}]*Hallo ]] || fail "\"Hallo\" lost its size: $rtf"
[[ "$rtf" =~ Welt\\b0 ]] || [[ "$rtf" =~ Welt[^}]*\\b0 ]] || fail "bold does not end after \"Welt\": $rtf"
echo "ok: the saved RTF has \"Welt\" bold at 24 points"

# Back in the text: the caret in plain text, then in the word.
click_on --role text --name "Text"
xdotool key --clearmodifiers ctrl+Home
expect_bar up 11 "caret at the start"
for _ in 1 2 3 4 5 6 7 8; do xdotool key Right; done
expect_bar down 24 "caret in \"Welt\""

# The keyboard route: the first word selected with Shift+Ctrl+Right, made
# bold with Ctrl+B, saved with Ctrl+S.
xdotool key --clearmodifiers ctrl+Home
xdotool key --clearmodifiers shift+ctrl+Right
xdotool key --clearmodifiers ctrl+b
expect_bar down 11 "\"Hallo\" made bold with Ctrl+B"
before=$(stat -c %Y.%s "$doc")
xdotool key --clearmodifiers ctrl+s
wait_for 10 sh -c '[ "$(stat -c %Y.%s "$1")" != "$2" ] && grep -q "Hallo" "$1"' sh "$doc" "$before" \
  || fail "Ctrl+S did not save after Ctrl+B"
wait_for 10 sh -c 'tr -d "\r\n" < "$1" | grep -Eq "\\\\b[^0-9a-z][^}]*Hallo"' sh "$doc" \
  || fail "\"Hallo\" is not written bold after Ctrl+B: $(tr -d '\r\n' < "$doc")"
echo "ok: Ctrl+B made \"Hallo\" bold in the saved RTF"

e2e_stop_app
echo "PASS"
