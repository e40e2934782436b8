#!/usr/bin/env bash
# Installs the game from a build into a temporary prefix and plays level 1 with
# the installed program: headless, from another folder, with the source and
# build trees hidden (an empty folder mounted over each, in a mount namespace
# of its own), so nothing can be read from them.
#   tools/install-test.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tmp="$(mktemp -d /tmp/tightspot-install.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
game="$tmp/prefix/games/tightspot"
# A cross build's program runs under its emulator (TIGHTSPOT_EMULATOR).
read -r -a emulator <<<"${TIGHTSPOT_EMULATOR:-}"
version="$(sed -n 's/^project(TightSpot VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ "$("${emulator[@]}" "$game" --version)" = "tightspot $version" ] || { echo "install-test: --version is not $version" >&2; exit 1; }

# Level 1's reference drive, then the win screen on screen: its picture, and
# its next-level button where a player would tap it.
{
  cat "$root/levels/drives/level1.txt"
  echo "screenshot $tmp/win.png"
  echo "click Win/nextLevel"
} >"$tmp/drive.txt"

mkdir "$tmp/elsewhere"
unshare --mount bash -euc '
  # The build tree first: it may lie inside the source tree.
  for tree in "$@"; do mount -t tmpfs -o ro,size=1m hidden "$tree"; done
  for tree in "$@"; do [ ! -e "$tree" ] || [ -z "$(ls -A "$tree")" ] || { echo "install-test: $tree is still visible" >&2; exit 1; }; done
  cd "$0/elsewhere"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ${TIGHTSPOT_EMULATOR:-} "$0/prefix/games/tightspot" --headless --level 1 --seed 1 --script "$0/drive.txt" >/dev/null
' "$tmp" "$build" "$root"

[ "$(head -c 8 "$tmp/win.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  { echo "install-test: no screenshot of the win screen" >&2; exit 1; }
echo "install-test: the installed game won level 1 with the source and build trees hidden"
