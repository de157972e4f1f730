#!/usr/bin/env bash
# Runs a seed corpus once through a fuzz target (built with clang and the
# sanitizers, see fuzz/CMakeLists.txt).
#
# Usage: fuzz_corpus.sh VARIABLE BINARY CORPUS [libFuzzer options...]
#
# The target is $VARIABLE when that is set in the environment, otherwise
# BINARY (the path the build configured). Exits 77 (skipped) when there is no
# such target; under CI that is a failure (see skip.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/skip.sh"

[ $# -ge 3 ] || { echo "usage: fuzz_corpus.sh VARIABLE BINARY CORPUS [options...]" >&2; exit 2; }
variable=$1 binary=$2 corpus=$3
shift 3
if [ -n "${!variable:-}" ]; then
  binary=${!variable}
  echo "fuzz target from \$$variable: $binary"
fi
[ -d "$corpus" ] || { echo "FAIL: no corpus at $corpus" >&2; exit 1; }
[ -x "$binary" ] || skip "no fuzz target at $binary: build it with scripts/test.sh, or point" \
  "VELKOR_FUZZ_BUILD_DIR (CMake) or \$$variable at a build of the fuzz targets"
# libFuzzer's own exit code for a finding is 77, which ctest would take for
# "skipped": a finding fails the test.
artifacts=$(mktemp -d)
trap 'rm -rf "$artifacts"' EXIT
"$binary" -runs=0 -error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$artifacts/" "$@" "$corpus"
