#!/usr/bin/env bash
# The about box of the real program: opens "?" > "&Info..." with the mouse,
# reads the program name and version from the accessibility tree, checks
# that the box is modal over the frame and that the frame carries the
# program's icon, closes the box with Enter and opens it a second time.
#
# Usage: about.sh <path of velkor-edit> [screenshot.png]
# With a second argument, a picture of the about box is written there.
# Exits 77 (skipped) when a needed tool is missing.
set -euo pipefail

app=${1:?usage: about.sh <velkor-edit> [screenshot.png]}
shot=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_require Xvfb xdotool xdpyinfo xprop
e2e_require_a11y
[ -z "$shot" ] || e2e_require import
[ -x "$app" ] || fail "$app is not an executable"

e2e_init
e2e_start_x
e2e_start_a11y
e2e_start_app "$app"

frame=$(find_window "Velkor-Edit" 20) || true
[ -n "$frame" ] || fail "the frame window did not appear"
xdotool mousemove --window "$frame" 300 300
a11y wait --app "$APP_PID" --role "menu item" --name "?" --showing --timeout 20 >/dev/null \
  || fail "the menu \"?\" is not in the accessibility tree"

# The frame shows the program's own icon (the window manager reads it from
# _NET_WM_ICON), in a size the about box uses too.
icons=$(xprop -id "$frame" _NET_WM_ICON | grep -a -o "Icon ([0-9]* x [0-9]*)" | tr '\n' ' ')
[[ "$icons" == *"Icon (32 x 32)"* ]] || fail "the frame has no 32 x 32 window icon: ${icons:-none}"
echo "ok: the frame carries the program's icon"

# "?" > "&Info..." with the mouse, where the accessibility tree places them.
click_on() {
  local where
  where=$(a11y center --app "$APP_PID" --showing "$@") || fail "nothing to click for $*"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}
click_on --role "menu item" --name "?"
a11y wait --app "$APP_PID" --role "menu item" --name "Info..." --showing --timeout 10 >/dev/null \
  || fail "\"?\" did not open its menu"
click_on --role "menu item" --name "Info..."

a11y wait --app "$APP_PID" --role dialog --name "Info" --showing --timeout 10 >/dev/null \
  || { a11y dump --app "$APP_PID" --depth 2 >&2; fail "\"&Info...\" did not show the box \"Info\""; }
for text in "Velkor-Edit 2.0" "Version 2.0" "Velkor" "Software" "Velkor-Software"; do
  a11y find --app "$APP_PID" --window "Info" --role label --name "$text" --showing >/dev/null \
    || { a11y dump --app "$APP_PID" --window "Info" >&2; fail "the box does not show \"$text\""; }
done
a11y find --app "$APP_PID" --window "Info" --role "push button" --name "OK" >/dev/null \
  || fail "the box has no button \"OK\""
echo "ok: the box shows \"Velkor-Edit 2.0\" and \"Version 2.0\""

box=$(find_window "^Info$" 10) || true
[ -n "$box" ] || fail "the box has no X window named \"Info\""

# Its title bar offers only closing: a dialog window whose Motif hints
# (functions: 1 all, 8 minimize, 16 maximize, 32 close) leave out minimize
# and maximize.
wintype=$(xprop -id "$box" _NET_WM_WINDOW_TYPE)
[[ "$wintype" == *"_NET_WM_WINDOW_TYPE_DIALOG"* ]] || fail "the box is no dialog window: $wintype"
mwm=$(xprop -id "$box" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r mwm_flags mwm_functions _ <<<"$mwm"
[ -n "$mwm_functions" ] || fail "the box has no Motif window manager hints"
(( (mwm_flags & 1) && !(mwm_functions & (1 | 8 | 16)) && (mwm_functions & 32) )) \
  || fail "the box's title bar offers more than closing (Motif hints $mwm)"
echo "ok: the box is a dialog that offers only closing"

# Modal: a click on the frame's menu does nothing while the box is open.
click_on --role "menu item" --name "?"
sleep 1
if a11y find --app "$APP_PID" --role "menu item" --name "Info..." --showing >/dev/null; then
  fail "the frame's menu opened while the box was open"
fi
a11y find --app "$APP_PID" --role dialog --name "Info" --showing >/dev/null || fail "the box went away"
echo "ok: the frame takes no input while the box is open"

xdotool mousemove --window "$box" 150 200
sleep 0.5
if [ -n "$shot" ]; then
  mkdir -p "$(dirname "$shot")"
  import -window "$box" "$shot" || fail "the screenshot could not be taken"
  echo "screenshot: $shot"
fi

timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
a11y wait --app "$APP_PID" --role dialog --name "Info" --gone --timeout 10 \
  || fail "Enter did not close the box"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended with the box"
echo "ok: Enter closed the box; the program goes on"

# A second showing comes up fresh, as the first.
click_on --role "menu item" --name "?"
a11y wait --app "$APP_PID" --role "menu item" --name "Info..." --showing --timeout 10 >/dev/null \
  || fail "\"?\" did not open its menu again"
click_on --role "menu item" --name "Info..."
a11y wait --app "$APP_PID" --window "Info" --role label --name "Version 2.0" --showing --timeout 10 >/dev/null \
  || fail "the box did not come up a second time"
box=$(find_window "^Info$" 10) || true
timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
a11y wait --app "$APP_PID" --role dialog --name "Info" --gone --timeout 10 \
  || fail "Enter did not close the box the second time"
echo "PASS"
