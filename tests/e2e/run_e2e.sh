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

for tool in Xvfb xdotool xdpyinfo iconv od; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
if [ -n "$shot" ] && ! command -v import >/dev/null; then
  echo "SKIP: import (ImageMagick) is not installed" >&2
  exit 77
fi
[ -x "$app" ] || { echo "FAIL: $app is not an executable" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-e2e.XXXXXX")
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

# The first visible window whose name matches $1, waiting up to $2 seconds.
find_window() {
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

app_exited() { ! kill -0 "$app_pid" 2>/dev/null; }

# --- the X server: Xvfb picks a free display itself and reports it ---------------
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 15 test -s "$work/display" || fail "Xvfb did not start ($(cat "$work/xvfb.log"))"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 15 xdpyinfo || fail "the X server on $DISPLAY does not answer"

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME"

start_app() {
  "$app" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  frame=$(find_window "Velkor-Edit" 20) || true
  [ -n "$frame" ] || fail "the frame window did not appear"
  # No window manager: the keyboard follows the pointer, so keep it on the frame.
  xdotool mousemove --window "$frame" 300 300
  timeout 5 xdotool windowfocus --sync "$frame" 2>/dev/null || true
  sleep 1
}

quit_and_wait() {
  wait_for 20 app_exited || fail "the program did not end"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# --- 1. an existing plain text file: type, Ctrl+S -----------------------------------
plain="$work/brief.txt"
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
expected="$work/expected.txt"
printf 'eins\r\nzwei\r\nGr\xfc\xdfe aus Xvfb' >"$expected"
saved_as_expected() { cmp -s "$plain" "$expected" || cmp -s "$plain" <(cat "$expected"; printf '\r\n'); }
if ! wait_for 10 saved_as_expected; then
  echo "expected (hex):" >&2; od -c "$expected" >&2
  echo "written (hex):" >&2; od -c "$plain" >&2
  fail "Ctrl+S did not write the typed text as Windows-1252 with CR LF line ends"
fi
echo "ok: Ctrl+S wrote the plain text file as Windows-1252 with CR LF"

# Unchanged since the save: Alt+F4 ends the program without a question.
xdotool key --clearmodifiers alt+F4
quit_and_wait
echo "ok: Alt+F4 ended the program"

# --- 2. a new document: type, Alt+F4, "&Ja", save-as dialog ------------------------
rtf="$work/neu.rtf"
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
