#!/usr/bin/env bash
# Configures and builds Tight Spot into build/ (Release), or into the directory
# and build type given: tools/build.sh [DIR] [TYPE] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build}"
type="${2:-Release}"
shift $(( $# > 2 ? 2 : $# )) || true
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
