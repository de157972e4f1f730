# Shared helpers for the end-to-end scripts that drive the real velkor-edit
# under a virtual X server. Source it from a bash script with `set -euo pipefail`:
#
#   here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
#   source "$here/lib.sh"
#   e2e_require Xvfb xdotool            # skips the script when a tool is missing
#   e2e_require_a11y                    # the same for the accessibility reader
#   e2e_init                            # $E2E_WORK (temporary folder), cleanup on exit
#   e2e_start_x                         # Xvfb on a free display; exports DISPLAY
#   e2e_start_wm openbox --sm-disable   # a window manager on it (optional)
#   e2e_start_a11y                      # session bus + accessibility bus (optional)
#   e2e_start_app "$app" [args...]      # $APP_PID, output in $E2E_WORK/app.log
#   e2e_wait_frame frame 20             # fails with "the frame window did not appear"
#   a11y wait --app "$APP_PID" --role label --name "Version 2.0" --timeout 10 \
#     || fail "the label is not there"
#   e2e_focus "$frame" 300 300          # pointer and keyboard onto a window
#   xdotool key --clearmodifiers alt+F4
#   e2e_wait_exit 20 || fail "the program did not end"
#   e2e_stop_app                        # or: asks the program to end, waits, kills if it must
#
# Functions:
#   fail MESSAGE...          prints "FAIL: MESSAGE" and the tail of the program's
#                            output, then exits 1 (cleanup runs through the trap)
#   skip MESSAGE...          prints "SKIP: MESSAGE" and exits 77 (skipped); under
#                            CI a failure instead, see ../skip.sh
#   wait_for SECONDS CMD...  runs CMD every 0.2 s until it succeeds; 1 after SECONDS
#   find_window NAME SECS    the first visible X window whose title matches NAME
#   e2e_wait_frame VAR SECS  waits for the program's frame (a visible window whose
#                            title starts with "Velkor-Edit") and puts its id in VAR
#   e2e_file_is FILE EXPECTED
#                            true when FILE holds the bytes of EXPECTED, or those
#                            followed by one CR LF
#   e2e_expect_file FILE EXPECTED SECONDS MESSAGE...
#                            waits for e2e_file_is; otherwise shows both files
#                            with od -c and fails with MESSAGE
#   app_exited               true once the program started last has ended
#   e2e_wait_exit SECONDS    waits for the program to end by itself and reaps it;
#                            1 when it still runs after SECONDS
#   e2e_focus WINDOW [X Y]   puts the pointer on WINDOW (at X,Y, default 20,20)
#                            and gives it the keyboard focus; without a window
#                            manager the keyboard follows the pointer
#   a11y ARGS...             runs a11y.py (see its header) with a Python that has
#                            the AT-SPI bindings
#   e2e_on_cleanup CMD...    runs CMD at exit, before the processes are stopped
#
# Environment set for the program: XDG_CONFIG_HOME and VELKOR_RECOVERY_DIR
# (fresh folders under $E2E_WORK), QT_QPA_PLATFORM=xcb, LANG=de_DE.UTF-8 (LC_CTYPE C.UTF-8 only when the
# German locale may not be generated), and after e2e_start_a11y
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and DBUS_SESSION_BUS_ADDRESS.
# Every process started here is stopped by its own id when the script ends.

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_WORK=""
APP_PID=""
_e2e_pids=()
_e2e_cleanup_cmds=()
_e2e_python=""

# skip and require_tools: a missing tool skips the test, or fails it under CI.
source "$E2E_LIB_DIR/../skip.sh"

fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_WORK" ] && [ -s "$E2E_WORK/app.log" ]; then
    echo "--- program output ---" >&2
    tail -n 30 "$E2E_WORK/app.log" >&2
  fi
  exit 1
}

# e2e_require TOOL...: skips the whole script when one of the tools is missing.
e2e_require() {
  require_tools "$@"
}

# The first python3 on the path, or the system's, that has the AT-SPI bindings
# (python3-gi and gir1.2-atspi-2.0); empty when none has them.
_e2e_find_python() {
  local py
  for py in $(type -ap python3) /usr/bin/python3; do
    if "$py" -c "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi" \
        >/dev/null 2>&1; then
      echo "$py"
      return 0
    fi
  done
  return 1
}

# e2e_require_a11y: skips unless a session bus, the accessibility bus and the
# Python bindings are installed.
e2e_require_a11y() {
  e2e_require dbus-daemon
  [ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
  _e2e_python=$(_e2e_find_python) || skip "python3-gi with gir1.2-atspi-2.0 is not installed"
}

_e2e_cleanup() {
  local cmd pid i
  for cmd in "${_e2e_cleanup_cmds[@]}"; do
    eval "$cmd" || true
  done
  e2e_stop_app 2>/dev/null || true
  # Stop what was started here, newest first, each by its own id.
  for ((i = ${#_e2e_pids[@]} - 1; i >= 0; i--)); do
    pid=${_e2e_pids[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_e2e_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$E2E_WORK" ] && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_WORK"
  fi
}

# e2e_on_cleanup CMD...: adds a command to run when the script ends.
e2e_on_cleanup() {
  _e2e_cleanup_cmds+=("$*")
}

# e2e_init: a temporary folder for the run (kept when E2E_KEEP is set) and the
# exit trap that stops everything.
e2e_init() {
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/velkor-e2e.XXXXXX")
  trap _e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  export XDG_CONFIG_HOME="$E2E_WORK/config"
  mkdir -p "$XDG_CONFIG_HOME"
  export VELKOR_RECOVERY_DIR="$E2E_WORK/recovery"
  export QT_QPA_PLATFORM=xcb
  export LANG=de_DE.UTF-8
  unset LC_ALL LC_CTYPE
  # scripts/deps.sh generates the German locale; where it is missing the
  # character set still has to be UTF-8.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    export LC_CTYPE=C.UTF-8
  fi
}

wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

find_window() {
  timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

e2e_wait_frame() {
  local id
  id=$(find_window "^Velkor-Edit" "$2") || true
  [ -n "$id" ] || fail "the frame window did not appear"
  printf -v "$1" '%s' "$id"
}

e2e_file_is() {
  cmp -s "$1" "$2" || cmp -s "$1" <(cat "$2"; printf '\r\n')
}

e2e_expect_file() {
  local file=$1 expected=$2 limit=$3
  shift 3
  if ! wait_for "$limit" e2e_file_is "$file" "$expected"; then
    echo "expected:" >&2; od -c "$expected" >&2
    echo "written:" >&2; od -c "$file" >&2
    fail "$@"
  fi
}

app_exited() {
  [ -z "$APP_PID" ] || ! kill -0 "$APP_PID" 2>/dev/null
}

# e2e_start_x [WIDTHxHEIGHTxDEPTH]: Xvfb picks a free display itself.
# -noreset: without it the server resets when its last client (xdpyinfo
# below) leaves, and a client connecting at that moment is refused.
e2e_start_x() {
  local screen=${1:-1280x800x24}
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$E2E_WORK/display" 2>"$E2E_WORK/xvfb.log" &
  _e2e_pids+=($!)
  wait_for 15 test -s "$E2E_WORK/display" || fail "Xvfb did not start ($(cat "$E2E_WORK/xvfb.log"))"
  export DISPLAY=":$(head -n 1 "$E2E_WORK/display")"
  wait_for 15 xdpyinfo || fail "the X server on $DISPLAY does not answer"
  # A German keyboard, as the program's users have. It also holds the umlauts
  # and "ß", so xdotool types them without remapping a spare key for each
  # character: the program may read the keymap after xdotool has already
  # restored it and then drops the character.
  if command -v setxkbmap >/dev/null; then
    setxkbmap -layout de 2>>"$E2E_WORK/xvfb.log" || fail "setxkbmap -layout de failed"
  fi
}

# e2e_start_a11y: a private session bus and the accessibility bus on it, so
# that Qt publishes its widgets over AT-SPI. Call after e2e_start_x.
e2e_start_a11y() {
  [ -n "$_e2e_python" ] || e2e_require_a11y
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no session bus"
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
  _e2e_pids+=("$(sed -n 2p <<<"$out")")
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/at-spi.log" 2>&1 &
  _e2e_pids+=($!)
  wait_for 15 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    || fail "the accessibility bus did not start ($(cat "$E2E_WORK/at-spi.log"))"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# e2e_start_wm COMMAND [ARGS...]: starts a window manager (openbox, say) on
# $DISPLAY, its output in $E2E_WORK/wm.log, and waits until it has announced
# itself on the root window. Call after e2e_start_x; needs xprop.
e2e_start_wm() {
  "$@" >"$E2E_WORK/wm.log" 2>&1 &
  _e2e_pids+=($!)
  wait_for 15 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || fail "$1 did not start ($(cat "$E2E_WORK/wm.log"))"
}

# e2e_start_app PROGRAM [ARGS...]: starts the program in the background.
e2e_start_app() {
  "$@" >>"$E2E_WORK/app.log" 2>&1 &
  APP_PID=$!
}

# e2e_wait_exit SECONDS: for a program that was asked to end (Alt+F4, the
# window manager's close): waits for it and reaps it.
e2e_wait_exit() {
  wait_for "$1" app_exited || return 1
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}

# e2e_focus WINDOW [X Y]
e2e_focus() {
  xdotool mousemove --window "$1" "${2:-20}" "${3:-20}"
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# e2e_stop_app: Alt+F4 is left to the scripts; this ends the program by its id,
# politely first.
e2e_stop_app() {
  [ -n "$APP_PID" ] || return 0
  if kill -0 "$APP_PID" 2>/dev/null; then
    kill "$APP_PID" 2>/dev/null || true
    wait_for 5 app_exited || kill -9 "$APP_PID" 2>/dev/null || true
  fi
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
}

a11y() {
  [ -n "$_e2e_python" ] || _e2e_python=$(_e2e_find_python) || fail "no Python with the AT-SPI bindings"
  "$_e2e_python" "$E2E_LIB_DIR/a11y.py" "$@"
}
