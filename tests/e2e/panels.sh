#!/usr/bin/env bash
# The side panels of the real program: starts it with "abc" on the clipboard
# (put there by xclip), reads the clipboard field and the first history entry
# from the accessibility tree, copies a word in the document and finds it as
# the new entry, double-clicks the entry "abc" and checks that it became the
# document's last line, then double-clicks "ä" in the special characters list
# and checks that it was inserted at the caret while the focus stayed in the
# list.
#
# Usage: panels.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing. Every wait is bounded.
set -euo pipefail

app=${1:?usage: panels.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo xclip
e2e_require_a11y
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y

# "abc" on the clipboard before the start; xclip serves it until stopped.
printf 'abc' | xclip -quiet -selection clipboard -i >"$E2E_WORK/xclip.log" 2>&1 &
xclip_pid=$!
e2e_on_cleanup "kill $xclip_pid 2>/dev/null"
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
wait_for 10 clipboard_is abc \
  || fail "xclip did not put \"abc\" on the clipboard"

e2e_start_app "$app"
frame=$(find_window "Velkor-Edit" 20) || true
[ -n "$frame" ] || fail "the frame window did not appear"

dump() { a11y dump --app "$APP_PID" >&2 || true; }
# The text shown by the document's rich text control, one line per line (the
# reader writes line breaks as "\n").
document_text() {
  a11y find --app "$APP_PID" --role text --name Text --showing 2>/dev/null \
    | sed -n 's/.* text="\(.*\)".*/\1/p' | head -n 1 | sed 's/\\n/\n/g'
}
last_line_is() { [ "$(document_text | tail -n 1)" = "$1" ]; }
click_twice() {
  local where
  where=$(a11y center --app "$APP_PID" --showing "$@") || { dump; fail "nothing to click for $*"; }
  # shellcheck disable=SC2086
  xdotool mousemove $where click --repeat 2 --delay 60 1
}

# --- at start: the field and the history hold the clipboard's text ---------------
a11y wait --app "$APP_PID" --role text --name "Zwischenablage" --text "abc" --timeout 20 >/dev/null \
  || { dump; fail "the field \"Zwischenablage\" does not show \"abc\""; }
a11y find --app "$APP_PID" --role "list item" --name "abc" >/dev/null \
  || { dump; fail "the history does not hold \"abc\""; }
echo "ok: the field and the history show \"abc\" at start"

# --- a copy in the document ---------------------------------------------------------
a11y wait --app "$APP_PID" --role text --name Text --showing --timeout 10 >/dev/null \
  || { dump; fail "no document text in the accessibility tree"; }
where=$(a11y center --app "$APP_PID" --role text --name Text --showing) \
  || fail "the document's text cannot be found"
# shellcheck disable=SC2086
xdotool mousemove $where click 1
sleep 0.3
xdotool type --delay 30 "Hallo Welt"
xdotool key --clearmodifiers ctrl+shift+Left
xdotool key --clearmodifiers ctrl+c
a11y wait --app "$APP_PID" --role text --name "Zwischenablage" --text "Welt" --timeout 10 >/dev/null \
  || { dump; fail "after the copy the field does not show \"Welt\""; }
a11y find --app "$APP_PID" --role "list item" --name "Welt" >/dev/null \
  || { dump; fail "the copied \"Welt\" is not in the history"; }
clipboard_is Welt || fail "the clipboard does not hold \"Welt\""
echo "ok: the copied word is the new history entry and shows in the field"

# --- a double-click on an entry appends it as the last line -----------------------------
click_twice --role "list item" --name "abc"
wait_for 10 last_line_is "abc" \
  || { dump; fail "the document's last line is \"$(document_text | tail -n 1)\", not \"abc\""; }
[ "$(document_text | head -n 1)" = "Hallo Welt" ] || fail "the first line changed: $(document_text)"
echo "ok: the double-clicked entry is the document's last line"

# --- the special characters list: "ä" at the caret ----------------------------------------
# The list holds codes 32 to 255; "ä" (228) is 27 rows above the last one.
# A click on the first row, End and Up bring it into view.
first=$(a11y center --app "$APP_PID" --role "list item" --name "!" --showing) \
  || { dump; fail "the special characters list is not shown"; }
# shellcheck disable=SC2086
xdotool mousemove $first click 1
sleep 0.3
xdotool key --clearmodifiers End
xdotool key --clearmodifiers --repeat 27 --delay 20 Up
a11y wait --app "$APP_PID" --role "list item" --name "ä" --showing --timeout 10 >/dev/null \
  || { dump; fail "\"ä\" did not come into view"; }
click_twice --role "list item" --name "ä"
wait_for 10 last_line_is "abcä" \
  || { dump; fail "the document's last line is \"$(document_text | tail -n 1)\", not \"abcä\""; }
a11y find --app "$APP_PID" --role list --name "Sonderzeichen" 2>/dev/null | grep -q focused \
  || { dump; fail "the keyboard focus left the special characters list"; }
echo "ok: \"ä\" was inserted at the caret and the list kept the focus"
echo "PASS"
