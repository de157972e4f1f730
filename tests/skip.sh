# shellcheck shell=bash
# The one way a test script says that it cannot run here. Source it from a
# bash script:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/skip.sh"     # or ../skip.sh
#   require_tools Xvfb xdotool       # skip when one of the tools is missing
#   [ -x "$binary" ] || skip "no fuzz target at $binary"
#
# On a developer's machine without the tools a skip exits 77, which CTest
# shows as "Skipped" (the tests set SKIP_RETURN_CODE 77). Under CI every test
# has to run, so there the same skip is a failure (exit 1) that names what is
# missing. CI counts as set when the variable CI is set to anything but "",
# "0", "false" or "no" (CI services set CI=true); it is read when the test
# runs, not when the build is configured.

# in_ci: true when running under CI.
in_ci() {
  case "${CI:-}" in
    "" | 0 | [Ff][Aa][Ll][Ss][Ee] | [Nn][Oo]) return 1 ;;
    *) return 0 ;;
  esac
}

# skip MESSAGE...: ends the script: skipped (77), or failed (1) under CI.
skip() {
  if in_ci; then
    echo "FAIL: $* (CI=$CI: a test that cannot run is a failure here, not a skip)" >&2
    exit 1
  fi
  echo "SKIP: $*" >&2
  exit 77
}

# require_tools TOOL...: skips the script when one of the tools is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}
