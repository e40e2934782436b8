#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the game.
# Extra arguments go to the game, e.g. tools/play.sh --level 3
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh" --player
# The game program alone, in a build tree of its own: no tests, benchmarks or tools.
dir="$root/build-game"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTIGHTSPOT_BENCH=OFF \
  -DTIGHTSPOT_TOOLS=OFF >/dev/null
cmake --build "$dir" --target tightspot -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec "$dir/tightspot" "$@"
