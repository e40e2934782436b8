#!/usr/bin/env bash
# Builds the .deb from a build tree (CPack's DEB generator) into a temporary
# folder and checks what it holds and what it depends on; with --lintian,
# that lintian finds neither an error nor a warning in it, and no note that
# packaging/lintian-overrides does not keep with its reason (status 77, a
# skipped test, where lintian is not installed).
#   tools/package-test.sh [--lintian] [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
lintian=false
if [ "${1:-}" = "--lintian" ]; then
  lintian=true
  shift
  command -v lintian >/dev/null || { echo "package-test: lintian is not installed (tools/install-deps.sh)"; exit 77; }
fi
build="$(cd "${1:-$root/build}" && pwd)"
tmp="$(mktemp -d /tmp/tightspot-deb.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$tmp"/tightspot_*.deb)"
dpkg-deb --info "$deb" >"$tmp/info.txt"
if $lintian; then
  # Every tag, informational ones too; overridden ones are listed as such.
  status=0
  lintian --info --display-info --fail-on error,warning,info "$deb" >"$tmp/lintian.txt" 2>&1 ||
    status=$?
  cat "$tmp/lintian.txt"
  grep -qE '^[EWI]: ' "$tmp/lintian.txt" &&
    fail "lintian has the notes above (fix them, or keep one with its reason in packaging/lintian-overrides)"
  [ "$status" -eq 0 ] || fail "lintian failed (status $status)"
  echo "package-test: lintian finds nothing in $(basename "$deb") ($(grep -c '^tightspot: ' "$root/packaging/lintian-overrides") notes kept with their reason in packaging/lintian-overrides)"
  exit 0
fi
depends="$(dpkg-deb --field "$deb" Depends)"
echo "package-test: $(basename "$deb") depends on: $depends"

# The system font by name, and the libraries the program links, found by
# dpkg-shlibdeps under their Debian package names.
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
for p in fonts-dejavu-core libc6 libstdc++6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libcairo2 libfreetype6 \
         libsodium23 libbox2d2; do
  grep -qxF "$p" <<<"$names" || fail "Depends lacks $p"
done
grep -q "libsdl2-ttf" <<<"$names" && fail "Depends names SDL2_ttf, which the game does not use"

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/contents.txt"
for f in /usr/games/tightspot /usr/share/applications/org.tightspot.TightSpot.desktop \
         /usr/share/metainfo/org.tightspot.TightSpot.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.tightspot.TightSpot.svg \
         /usr/share/icons/hicolor/16x16/apps/org.tightspot.TightSpot.png \
         /usr/share/icons/hicolor/512x512/apps/org.tightspot.TightSpot.png \
         /usr/share/man/man6/tightspot.6.gz /usr/share/doc/tightspot/copyright \
         /usr/share/doc/tightspot/changelog.Debian.gz /usr/share/tightspot/manifest.txt; do
  grep -qx "$f" "$tmp/contents.txt" || fail "the package lacks $f"
done
# Every file of the manifest, and nothing of the source tree the game does not read.
grep -v '^#' "$build/data/manifest.txt" | while read -r name; do
  grep -qx "/usr/share/tightspot/$name" "$tmp/contents.txt" || fail "the package lacks data file $name"
done
grep -Eq "/usr/share/tightspot/(.*/src/|levels/drives/|tools/|tests/)|\.sha256$" "$tmp/contents.txt" &&
  fail "the package carries files the game does not read"
echo "package-test: the package holds the program, its data, menu entry, listing, icons, manual, copyright and changelog"
