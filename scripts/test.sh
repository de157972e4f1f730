#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit
# and widget tests (offscreen), the interoperability and end-to-end tests, and
# the RTF reader's fuzz corpus under the sanitizers.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/deps.sh" --tests

jobs=$(nproc)
# The fuzz targets are built in build-fuzz (below); the test suite runs the
# seed corpus through them from there.
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELKOR_FUZZ_BUILD_DIR="$top/build-fuzz" >/dev/null
cmake --build "$top/build" -j"$jobs"

# The fuzz targets, built with clang and the sanitizers. Without clang their
# corpus tests are skipped (and fail under CI).
if command -v clang++ >/dev/null; then
  cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_BUILD_FUZZ=ON -DVELKOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs" --target fuzz_rtfreader fuzz_layout fuzz_modelview
fi
# Run the targets just built, not ones named in the caller's environment.
unset VELKOR_FUZZ_BINARY VELKOR_FUZZ_LAYOUT_BINARY

cd "$top/build"
ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs"
