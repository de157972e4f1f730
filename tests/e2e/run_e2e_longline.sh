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
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo python3 cmp
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x

# One line of 1,000,000 characters without a blank and without a line end.
line="$E2E_WORK/zeile.txt"
python3 - "$line" <<'PY'
import sys
alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
with open(sys.argv[1], "w") as f:
    f.write("".join(alphabet[(i * 7) % len(alphabet)] for i in range(1_000_000)))
PY
expected="$E2E_WORK/expected.txt"
{ cat "$line"; printf 'Z'; } >"$expected"

e2e_start_app "$app" "$line"
e2e_wait_frame frame 60
e2e_focus "$frame" 300 300
sleep 1

xdotool key --clearmodifiers ctrl+End
xdotool type --delay 50 "Z"
sleep 0.5
xdotool key --clearmodifiers ctrl+s
if ! wait_for 60 e2e_file_is "$line" "$expected"; then
  echo "size expected $(stat -c %s "$expected"), written $(stat -c %s "$line")" >&2
  echo "end of the written file: $(tail -c 40 "$line" | od -c | head -n 3)" >&2
  fail "Ctrl+S did not write the long line with the typed character at its end"
fi
echo "ok: the 1 MB line was saved with the character typed at its end"

xdotool key --clearmodifiers alt+F4
e2e_wait_exit 30 || fail "the program did not end"
echo "PASS"
