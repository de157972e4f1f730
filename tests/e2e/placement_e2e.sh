#!/usr/bin/env bash
# The frame's placement under a real window manager (openbox on Xvfb), whose
# decoration differs between the normal and the maximized state:
#  1. a normal start puts the outer frame exactly at the stored bounds;
#  2. a maximized start comes up maximized, and un-maximizing it brings the
#     stored outer bounds back exactly;
#  3. quitting from there stores the same bounds again.
#
# Usage: placement_e2e.sh <path of velkor-edit>
# Exits 77 (skipped) when a needed tool is missing, non-zero with a message on
# any failure. Every wait is bounded.
set -euo pipefail

app=${1:?usage: placement_e2e.sh <velkor-edit>}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb openbox wmctrl xprop xwininfo xdotool xdpyinfo
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_wm openbox --sm-disable

settings="$XDG_CONFIG_HOME/Velkor-Software/Velkor-Edit 2.0.ini"
mkdir -p "$(dirname "$settings")"

# The outer rectangle "x,y wxh" of window $1: its client area plus the
# window manager's published frame extents.
outer_of() {
  local w=$1 ext x y cw ch l r t b
  ext=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$ext" ] || return 1
  IFS=, read -r l r t b <<<"$ext"
  x=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$w" | sed -n 's/.*Absolute upper-left Y: *//p')
  cw=$(xwininfo -id "$w" | sed -n 's/^ *Width: *//p')
  ch=$(xwininfo -id "$w" | sed -n 's/^ *Height: *//p')
  echo "$((x - l)),$((y - t)) $((cw + l + r))x$((ch + t + b))"
}

outer_is() { [ "$(outer_of "$1")" = "$2" ]; }
is_maximized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
not_maximized() { ! is_maximized "$1"; }

start_app() {
  e2e_start_app "$app"
  e2e_wait_frame frame 20
}

quit_app() {
  wmctrl -i -c "$frame"
  e2e_wait_exit 20 || fail "the program did not end"
}

stored="120,110 640x480"

# --- 1. normal start -------------------------------------------------------------
printf 'WinState=0\nStartX=120\nStartY=110\nEndY=480\nEndX=640\n' >"$settings"
start_app
wait_for 10 outer_is "$frame" "$stored" \
  || fail "normal start: outer frame $(outer_of "$frame"), expected $stored"
quit_app
grep -q '^StartX=120$' "$settings" && grep -q '^EndY=480$' "$settings" \
  || fail "normal quit stored other bounds: $(tr '\n' ' ' <"$settings")"

# --- 2. maximized start, then un-maximize ---------------------------------------
printf 'WinState=1\nStartX=120\nStartY=110\nEndY=480\nEndX=640\n' >"$settings"
start_app
wait_for 10 is_maximized "$frame" || fail "the frame did not start maximized"
sleep 0.5
wmctrl -i -r "$frame" -b remove,maximized_vert,maximized_horz
wait_for 10 not_maximized "$frame" || fail "the frame stayed maximized"
wait_for 10 outer_is "$frame" "$stored" \
  || fail "after un-maximizing: outer frame $(outer_of "$frame"), expected $stored"
# It stays there once the window manager has settled.
sleep 1
outer_is "$frame" "$stored" || fail "after un-maximizing the frame moved on to $(outer_of "$frame")"

# --- 3. quitting from there keeps the bounds ------------------------------------
quit_app
expected=$'WinState=0\nStartX=120\nStartY=110\nEndY=480\nEndX=640'
[ "$(grep -E '^(WinState|StartX|StartY|EndY|EndX)=' "$settings")" = "$expected" ] \
  || fail "quit after un-maximizing stored: $(tr '\n' ' ' <"$settings")"

echo "PASS: placement under a window manager"
