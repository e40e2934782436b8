#!/usr/bin/env bash
# Renders the game's icon, packaging/icons/hicolor/scalable/apps/*.svg, to the
# PNG sizes of the icon theme beside it (16 to 512 px) with rsvg-convert.
#   tools/icons.sh           writes the PNGs
#   tools/icons.sh --check   fails when a committed PNG is not what the SVG gives
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/packaging/icons/hicolor"
svg="$icons/scalable/apps/org.tightspot.TightSpot.svg"
check=0
[ "${1:-}" = "--check" ] && check=1
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
for size in 16 24 32 48 64 128 256 512; do
  png="$icons/${size}x${size}/apps/org.tightspot.TightSpot.png"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$tmp/icon.png"
  if [ "$check" = 1 ]; then
    cmp -s "$tmp/icon.png" "$png" || { echo "icons: $png is not what $svg gives; run tools/icons.sh" >&2; status=1; }
  else
    mkdir -p "$(dirname "$png")"
    cp "$tmp/icon.png" "$png"
  fi
done
exit $status
