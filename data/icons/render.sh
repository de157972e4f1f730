#!/usr/bin/env bash
# Renders the program's icon from its drawing into the PNG sizes a desktop
# uses. Run it after changing the SVG and commit the pictures; the build
# itself only copies them. Needs rsvg-convert (Debian: librsvg2-bin) and
# optipng when installed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
id=de.velkorsoftware.VelkorEdit
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$id.svg" -o "${size}x${size}/$id.png"
  if command -v optipng >/dev/null; then
    optipng -quiet -o7 -strip all "${size}x${size}/$id.png"
  fi
done
