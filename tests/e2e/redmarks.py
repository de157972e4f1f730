#!/usr/bin/env python3
"""Finds the red wavy lines that mark misspelled words in a screenshot.

Usage: redmarks.py SHOT.ppm X Y WIDTH HEIGHT
  SHOT.ppm is a binary PPM (P6) screenshot of the screen, as
  `import -window root -depth 8 ppm:SHOT.ppm` writes it. Prints one line "X1 X2" per
  run of neighbouring screen columns that hold a red pixel within the
  rectangle (X1 and X2 included), left to right; nothing when none does.
"""

import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1  # the one blank after the maximum value
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("not an 8-bit P6 image: %s" % path)
    return int(fields[1]), int(fields[2]), data[pos:]


def main(argv):
    if len(argv) != 6:
        raise SystemExit(__doc__)
    width, height, pixels = read_ppm(argv[1])
    x0, y0, w, h = (int(v) for v in argv[2:6])
    columns = []
    for x in range(max(0, x0), min(width, x0 + w)):
        for y in range(max(0, y0), min(height, y0 + h)):
            i = (y * width + x) * 3
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if r > 200 and g < 80 and b < 80:
                columns.append(x)
                break
    runs = []
    for x in columns:
        if runs and x <= runs[-1][1] + 2:
            runs[-1][1] = x
        else:
            runs.append([x, x])
    for a, b in runs:
        print("%d %d" % (a, b))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
