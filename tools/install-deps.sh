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
  file  # cpack's DEB generator reads the program's kind with it
)
# The developer's set besides: tests, benchmarks, content tools, packaging.
DEVELOPER=(
  git libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth valgrind time jq
  desktop-file-utils appstream librsvg2-bin clang-format
  ca-certificates python3
  clang-14 libclang-rt-14-dev  # the fuzz targets (libFuzzer)
  lintian                      # the .deb's check (tools/package-test.sh --lintian)
)
# The arm64 cross build and its tests under emulation (tools/cross-test.sh):
# Debian's cross toolchain, qemu's user-mode emulator, and the arm64 builds of
# the libraries, installed beside the build machine's (multiarch).
# libsdl2-mixer-dev pulls in JACK's headers through FluidSynth: JACK 1's
# libjack-dev is not co-installable for two architectures, JACK 2's is, so
# JACK 2's is asked for on both (apt swaps it for JACK 1's on the build
# machine). Every other -dev package below is co-installable as it is; the
# header-only ones (nlohmann-json3-dev, libcli11-dev) are the same for both.
CROSS_ARM64=(
  crossbuild-essential-arm64 qemu-user-static
  libjack-jackd2-dev libjack-jackd2-dev:arm64
  libsdl2-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-image-dev:arm64 libx11-dev:arm64 libxext-dev:arm64
  libbox2d-dev:arm64 libcairo2-dev:arm64 libfreetype-dev:arm64 libcurl4-openssl-dev:arm64 libpugixml-dev:arm64
  libsodium-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64
)
# tools/install-deps.sh [--player | --cross-arm64]: both sets, the player's
# alone, or both sets and the arm64 cross build's.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=("${PLAYER[@]}")
if [ "${1:-}" != "--player" ]; then PACKAGES+=("${DEVELOPER[@]}"); fi
if [ "${1:-}" = "--cross-arm64" ]; then
  PACKAGES+=("${CROSS_ARM64[@]}")
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $SUDO dpkg --add-architecture arm64
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
