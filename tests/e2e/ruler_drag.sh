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
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo import convert python3
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x

doc="$E2E_WORK/einzug.rtf"
printf '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 eins zwei drei\\par}' >"$doc"
e2e_start_app "$app" "$doc"
e2e_wait_frame frame 20
e2e_focus "$frame" 600 400
sleep 1.5

# Where is the left marker? Look for the pair of arrows on the frame's picture.
# find_marker: prints "x y" of the left marker found below the first-line
# marker; find_marker ROW: prints the left edges of the left markers whose
# top is within a pixel of ROW.
find_marker() {
  import -window "$frame" "$E2E_WORK/frame.png"
  convert "$E2E_WORK/frame.png" -colorspace Gray -depth 8 "gray:$E2E_WORK/frame.gray"
  python3 - "$E2E_WORK/frame.gray" "$(identify -format '%w %h' "$E2E_WORK/frame.png")" "${1:-}" <<'PY'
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
e2e_wait_exit 20 || fail "the program did not end"
echo "PASS"
