#!/usr/bin/env bash
# Installs the Debian packages Tight Spot builds and runs with. Idempotent: when
# everything is already there it only checks and returns; `apt-get update` runs
# only when something is missing.
set -euo pipefail

# The player's set: what building and running the game takes (tools/play.sh).
PLAYER=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libx11-dev libxext-dev
  libbox2d-dev libcairo2-dev libfreetype-dev libcurl4-openssl-dev libpugixml-dev
  libsodium-dev nlohmann-json3-dev libcli11-dev
  fonts-dejavu-core
)
# The developer's set besides: tests, benchmarks, content tools, packaging.
DEVELOPER=(
  git libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth valgrind time jq
  desktop-file-utils appstream librsvg2-bin clang-format
  ca-certificates python3
  clang-14 libclang-rt-14-dev  # the fuzz targets (libFuzzer)
)
# tools/install-deps.sh [--player]: both sets, or the player's alone.
PACKAGES=("${PLAYER[@]}")
if [ "${1:-}" != "--player" ]; then PACKAGES+=("${DEVELOPER[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
