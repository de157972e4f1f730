#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it; an optional file
# argument is passed on to the editor.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target velkor-edit
exec "$top/build/src/app/velkor-edit" "$@"
