#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the game.
# Extra arguments go to the game, e.g. tools/play.sh --level 3
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build" Release
exec "$root/build/tightspot" "$@"
