#!/usr/bin/env bash
# Serves the sample promotion feed and its pictures on this machine only, so
# the promotion panel and the tiles can be seen at work:
#   tools/promo-server.sh [PORT] &
#   tools/play.sh --promo-server http://127.0.0.1:PORT/
# The feed's picture addresses are rewritten to this server's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8765}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cp -r "$root/tests/fixtures/promo/." "$dir/"
sed -i "s#https://promo.tightspot.invalid/#http://127.0.0.1:$port/#g" "$dir/reclm/mobilegames.xml"
echo "promotion samples on http://127.0.0.1:$port/" >&2
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir"
