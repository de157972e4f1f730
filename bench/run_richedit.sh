#!/bin/sh
# Runs the rich text control benchmark for 1, 10 and 50 MB, each size in its
# own process so that each peak memory figure is that size's alone.
# usage: bench/run_richedit.sh BUILD_DIR [DATA_DIR]
set -e
build=${1:?usage: run_richedit.sh BUILD_DIR [DATA_DIR]}
data=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/velkor-bench}
for size in 1 10 50; do
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_richedit" "$size" "$data"
  echo
done
