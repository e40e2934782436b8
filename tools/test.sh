#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test:
# the Release build
# (with 200 kills during saves), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (20 kills), the monkey on the sanitizer build for
# 60 s with leak detection, each fuzz target for 20 s (docs/RELIABILITY.md),
# then each benchmark once, briefly, so none of them rots; with
# TIGHTSPOT_CROSS=arm64, last, the arm64 build and its tests under emulation
# (tools/cross-test.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== Formatting"
"$root/tools/format.sh" --check

echo "== Release build and tests"
"$root/tools/build.sh" "$root/build" Release
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

echo "== Sanitizer build and tests"
"$root/tools/build.sh" "$root/build-asan" Debug -DTIGHTSPOT_SANITIZE=ON -DTIGHTSPOT_BENCH=OFF
# Leaks are checked too, but for the system libraries' own (tools/lsan.supp).
TIGHTSPOT_KILLS=20 ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"

echo "== Monkey on the sanitizer build, 60 s"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 "$root/build-asan/tools/monkey" --seconds 60 --seed "${MONKEY_SEED:-1}" \
  --failed-script "$root/build-asan/monkey-failed.txt"

echo "== Fuzz targets, 20 s each"
"$root/tools/fuzz.sh" 20

if [ -x "$root/build/bench/tightspot_bench" ]; then
  echo "== Benchmarks, once each"
  "$root/build/bench/tightspot_bench" --benchmark_min_time=0.01 >/dev/null
fi
if [ "${TIGHTSPOT_CROSS:-}" = arm64 ]; then
  echo "== arm64: cross build, tests under emulation"
  "$root/tools/cross-test.sh" arm64 "$root/build-arm64"
fi
echo "== All tests passed"
