#!/usr/bin/env bash
# Drives the real velkor-edit under a virtual X server with xdotool: opens a
# plain text file that is one line of 1 MB without a blank, types a character
# at its end, saves with Ctrl+S and checks the file byte for byte.
#
# Usage: run_e2e_longline.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing, non-zero with a message on
# any failure. Every wait is bounded.
set -euo pipefail

app=${1:?usage: run_e2e_longline.sh <velkor-edit>}

for tool in Xvfb xdotool xdpyinfo python3 cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
[ -x "$app" ] || { echo "FAIL: $app is not an executable" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-e2e-longline.XXXXXX")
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

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 15 test -s "$work/display" || fail "Xvfb did not start ($(cat "$work/xvfb.log"))"
export DISPLAY=":$(head -n 1 "$work/display")"
wait_for 15 xdpyinfo || fail "the X server on $DISPLAY does not answer"

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
export LANG=de_DE.UTF-8
mkdir -p "$XDG_CONFIG_HOME"

# One line of 1,000,000 characters without a blank and without a line end.
line="$work/zeile.txt"
python3 - "$line" <<'PY'
import sys
alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
with open(sys.argv[1], "w") as f:
    f.write("".join(alphabet[(i * 7) % len(alphabet)] for i in range(1_000_000)))
PY
expected="$work/expected.txt"
{ cat "$line"; printf 'Z'; } >"$expected"

"$app" "$line" >>"$work/app.log" 2>&1 &
app_pid=$!
frame=$(timeout 60 xdotool search --sync --onlyvisible --name "Velkor-Edit" 2>/dev/null | head -n 1) || true
[ -n "$frame" ] || fail "the frame window did not appear"
xdotool mousemove --window "$frame" 300 300
timeout 5 xdotool windowfocus --sync "$frame" 2>/dev/null || true
sleep 1

xdotool key --clearmodifiers ctrl+End
xdotool type --delay 50 "Z"
sleep 0.5
xdotool key --clearmodifiers ctrl+s
saved_as_expected() { cmp -s "$line" "$expected" || cmp -s "$line" <(cat "$expected"; printf '\r\n'); }
if ! wait_for 60 saved_as_expected; then
  echo "size expected $(stat -c %s "$expected"), written $(stat -c %s "$line")" >&2
  echo "end of the written file: $(tail -c 40 "$line" | od -c | head -n 3)" >&2
  fail "Ctrl+S did not write the long line with the typed character at its end"
fi
echo "ok: the 1 MB line was saved with the character typed at its end"

xdotool key --clearmodifiers alt+F4
wait_for 30 bash -c "! kill -0 $app_pid" || fail "the program did not end"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "PASS"
