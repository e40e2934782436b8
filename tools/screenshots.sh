#!/usr/bin/env bash
# Takes the pictures of the game's store listing (packaging/screenshots, named
# in the AppStream metainfo) with the game's own headless screenshot command:
# level 13 on the way into its second bay, level 1's win screen, the title.
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:-$root/build}/tightspot"
out="$root/packaging/screenshots"
mkdir -p "$out"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The first N lines of level L's reference drive, then a picture.
shot() {
  local level="$1" lines="$2" file="$3"
  { head -n "$lines" "$root/levels/drives/level$level.txt"; echo "screenshot $out/$file"; } |
    "$game" --headless --seed 1 --level "$level" --script - >/dev/null
}
shot 13 700 level.png
shot 1 100000 win.png
echo "tick 200" | sed "\$a screenshot $out/title.png" | "$game" --headless --seed 1 --script - >/dev/null
echo "screenshots: $(ls "$out")"
