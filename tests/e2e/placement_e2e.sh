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

for tool in Xvfb openbox wmctrl xprop xwininfo xdotool xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
[ -x "$app" ] || { echo "FAIL: $app is not an executable" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-placement.XXXXXX")
xvfb_pid=""
wm_pid=""
app_pid=""

cleanup() {
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      sleep 0.3
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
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

wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 15 test -s "$work/display" || fail "Xvfb did not start ($(cat "$work/xvfb.log"))"
export DISPLAY=":$(head -n 1 "$work/display")"
# -noreset: without it the server resets when its last client (xdpyinfo
# below) leaves, and a client connecting at that moment is refused.
wait_for 15 xdpyinfo || fail "the X server on $DISPLAY does not answer"

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
  || fail "openbox did not start ($(cat "$work/wm.log"))"

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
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
app_exited() { ! kill -0 "$app_pid" 2>/dev/null; }

start_app() {
  LANG=de_DE.UTF-8 "$app" >>"$work/app.log" 2>&1 &
  app_pid=$!
  frame=$(timeout 20 xdotool search --sync --onlyvisible --name '^Velkor-Edit' 2>/dev/null | head -n 1) || true
  [ -n "$frame" ] || fail "the frame window did not appear"
}

quit_app() {
  wmctrl -i -c "$frame"
  wait_for 20 app_exited || fail "the program did not end"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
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
