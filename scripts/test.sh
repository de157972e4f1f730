#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit
# and widget tests (offscreen), the interoperability and end-to-end tests, and
# the RTF reader's fuzz corpus under the sanitizers.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/deps.sh" --tests

jobs=$(nproc)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"

# The fuzz targets, built with clang and the sanitizers; the test suite runs
# the seed corpus through them.
if command -v clang++ >/dev/null; then
  cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_BUILD_FUZZ=ON -DVELKOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs" --target fuzz_rtfreader fuzz_layout
  export VELKOR_FUZZ_BINARY="$top/build-fuzz/fuzz/fuzz_rtfreader"
  export VELKOR_FUZZ_LAYOUT_BINARY="$top/build-fuzz/fuzz/fuzz_layout"
fi

cd "$top/build"
ctest --output-on-failure --timeout 600 -j"$jobs"
