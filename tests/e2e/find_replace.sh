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

for tool in Xvfb xdotool xdpyinfo od; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
[ -x "$app" ] || { echo "FAIL: $app is not an executable" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-e2e-find.XXXXXX")
xvfb_pid=""
app_pid=""

cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null || true
    sleep 0.5
    kill -9 "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/app.log" ]; then
    echo "--- program output ---" >&2
    tail -n 30 "$work/app.log" >&2
  fi
  exit 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# The first visible window whose name matches the pattern $1, waiting up to
# $2 seconds.
find_window() {
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# No window manager: the keyboard follows the pointer, so put both on $1.
focus() {
  xdotool mousemove --window "$1" 20 20
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.5
}

app_exited() { ! kill -0 "$app_pid" 2>/dev/null; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 15 test -s "$work/display" || fail "Xvfb did not start ($(cat "$work/xvfb.log"))"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 15 xdpyinfo || fail "the X server on $DISPLAY does not answer"

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
unset LC_ALL
export LANG=de_DE.UTF-8
mkdir -p "$XDG_CONFIG_HOME"

# "Apfel Birne Äpfel", CR LF, "Äpfel Ende" in Windows-1252.
doc="$work/obst.txt"
printf 'Apfel Birne \xc4pfel\r\n\xc4pfel Ende' >"$doc"
"$app" "$doc" >>"$work/app.log" 2>&1 &
app_pid=$!
frame=$(find_window "^Velkor-Edit" 20) || true
[ -n "$frame" ] || fail "the frame window did not appear"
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

expected="$work/expected.txt"
printf 'Apfel Pflaume N\xfcsse\r\nN\xfcsse Ende' >"$expected"
saved_as_expected() { cmp -s "$doc" "$expected" || cmp -s "$doc" <(cat "$expected"; printf '\r\n'); }
if ! wait_for 10 saved_as_expected; then
  echo "expected:" >&2; od -c "$expected" >&2
  echo "written:" >&2; od -c "$doc" >&2
  fail "find, typing over the match and replace-all did not give the expected file"
fi
echo "ok: Ctrl+F found \"Birne\", typing replaced it, replace-all changed both \"Äpfel\" behind the caret"

xdotool key --clearmodifiers alt+F4
wait_for 20 app_exited || fail "the program did not end"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "PASS"
