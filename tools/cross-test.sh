#!/usr/bin/env bash
# Builds the game, its tools and its tests for another processor with Debian's
# cross toolchain and runs the whole test suite there under qemu's user-mode
# emulation (no binfmt registration needed: CMake runs each test program
# through the emulator, and the tests start the game through a wrapper that
# does the same).
#   tools/cross-test.sh arm64 [BUILD_DIR]   (default build-arm64/)
# Installs what is missing first (tools/install-deps.sh --cross-arm64).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="${1:-}"
if [ "$arch" != arm64 ]; then
  echo "usage: tools/cross-test.sh arm64 [BUILD_DIR]" >&2
  exit 2
fi
build="${2:-$root/build-arm64}"
start=$(date +%s)
"$root/tools/install-deps.sh" --cross-arm64
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

echo "== arm64: cross build"
# No benchmarks: they measure this machine's speed, which emulation says
# nothing about.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DTIGHTSPOT_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
file "$build/tightspot" | grep -q "ARM aarch64" || { echo "cross-test: $build/tightspot is not an arm64 program" >&2; exit 1; }
built=$(date +%s)

echo "== arm64: tests under qemu-aarch64"
# Emulated programs run several times slower than native ones: a generous
# limit for each test, and 20 kills during saves (as the sanitizer build
# takes; the native Release run takes 200), which alone took 330 s at 200.
TIGHTSPOT_KILLS="${TIGHTSPOT_KILLS:-20}" ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 1500
echo "cross-test: arm64 built in $((built - start)) s, tested in $(($(date +%s) - built)) s"
