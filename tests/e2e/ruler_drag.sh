#!/usr/bin/env bash
# Drags the left indent marker of the ruler 30 pixels to the right with the
# real mouse under a virtual X server, saves with Ctrl+S and checks that the
# RTF file holds the new indent: a left indent of 23 points for the further
# lines (\li460) with the first line kept at the margin (\fi-460).
#
# The marker is found on a screenshot of the frame: the left marker (a solid
# arrow pointing up) stands 20 pixels below the first-line marker (a solid
# arrow pointing down) at the same left edge.
#
# Usage: ruler_drag.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing. Every wait is bounded.
set -euo pipefail

app=${1:?usage: ruler_drag.sh <velkor-edit>}
for tool in Xvfb xdotool xdpyinfo import convert python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
[ -x "$app" ] || { echo "FAIL: $app is not an executable" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-ruler.XXXXXX")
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
  [ -s "$work/app.log" ] && { echo "--- program output ---" >&2; tail -n 30 "$work/app.log" >&2; }
  exit 1
}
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

doc="$work/einzug.rtf"
printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 eins zwei drei\\par}' >"$doc"
"$app" "$doc" >>"$work/app.log" 2>&1 &
app_pid=$!
frame=$(timeout 20 xdotool search --sync --onlyvisible --name "Velkor-Edit" 2>/dev/null | head -n 1) || true
[ -n "$frame" ] || fail "the frame window did not appear"
xdotool mousemove --window "$frame" 600 400
timeout 5 xdotool windowfocus --sync "$frame" 2>/dev/null || true
sleep 1.5

# Where is the left marker? Look for the pair of arrows on the frame's picture.
# find_marker: prints "x y" of the left marker found below the first-line
# marker; find_marker ROW: prints the left edges of the left markers whose
# top is within a pixel of ROW.
find_marker() {
  import -window "$frame" "$work/frame.png"
  convert "$work/frame.png" -colorspace Gray -depth 8 "gray:$work/frame.gray"
  python3 - "$work/frame.gray" "$(identify -format '%w %h' "$work/frame.png")" "${1:-}" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
w, h = map(int, sys.argv[2].split())
def dark(x, y):
    return 0 <= x < w and 0 <= y < h and data[y * w + x] < 80
def shaft(x, y0, y1):   # four dark columns x+3..x+6 with light on both sides
    return all(dark(x + c, y) for y in range(y0, y1) for c in (3, 4, 5, 6)) and \
           not any(dark(x + c, y) for y in range(y0, y1) for c in (1, 8))
def up_arrow(x, y):  # left marker with its top at y
    return shaft(x, y + 8, y + 11) and sum(dark(x + c, y + 5) for c in range(10)) >= 7
if len(sys.argv) > 3 and sys.argv[3]:
    row = int(sys.argv[3])
    print(" ".join(str(x) for x in sorted({x for y in (row - 1, row, row + 1)
                                           for x in range(w - 10) if up_arrow(x, y)})))
    sys.exit(0)
hits = []
for y in range(h - 32):
    for x in range(w - 10):
        # first-line marker: shaft on rows 0..5; left marker 20 rows lower:
        # shaft on rows 7..11, head above it as wide as the marker
        if shaft(x, y + 1, y + 5) and shaft(x, y + 28, y + 31) and \
           sum(dark(x + c, y + 25) for c in range(10)) >= 7:
            hits.append((x, y + 20))
xs = sorted({x for x, _ in hits})
if len(xs) != 1:  # the same pair may match a row lower as well
    sys.exit("markers found: %r" % hits[:5])
print("%d %d" % min(hits))
PY
}
pos=$(find_marker) || fail "the ruler markers were not found on the screen: $pos"
read -r mx my <<<"$pos"
read -r fx fy < <(xdotool getwindowgeometry --shell "$frame" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
sx=$((fx + mx + 5)); sy=$((fy + my + 6))   # the marker's centre on the screen
echo "left marker at $mx,$my in the frame"

# Press, travel 30 pixels in steps, release.
xdotool mousemove "$sx" "$sy"
sleep 0.3
xdotool mousedown 1
for step in 5 10 15 20 25 30; do
  xdotool mousemove "$((sx + step))" "$sy"
  sleep 0.05
done
sleep 0.2
xdotool mouseup 1
sleep 0.5

# The left marker stands 30 pixels further right on the screen.
lefts=$(find_marker "$my") || fail "the markers were not looked for after the drag: $lefts"
[ "$lefts" = "$((mx + 30))" ] || fail "after the drag left markers stand at [$lefts], not at $((mx + 30))"
echo "ok: the left marker stands 30 pixels further right"

xdotool mousemove "$((sx + 100))" "$((sy + 150))"
xdotool key --clearmodifiers ctrl+s
has_indent() { grep -q '\\li460' "$doc" && grep -q '\\fi-460' "$doc"; }
wait_for 10 has_indent || fail "the saved RTF lacks \\li460\\fi-460: $(head -c 400 "$doc")"
echo "ok: the saved RTF holds \\li460 and \\fi-460"
xdotool key --clearmodifiers alt+F4
wait_for 20 bash -c "! kill -0 $app_pid" || fail "the program did not end"
app_pid=""
echo "PASS"
