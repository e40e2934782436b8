#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Release build, then
# the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# each benchmark once, briefly, so none of them rots.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/install-deps.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== Release build and tests"
"$root/tools/build.sh" "$root/build" Release
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"

echo "== Sanitizer build and tests"
"$root/tools/build.sh" "$root/build-asan" Debug -DTIGHTSPOT_SANITIZE=ON -DTIGHTSPOT_BENCH=OFF
# Leaks are checked too, but for the system libraries' own (tools/lsan.supp).
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"

if [ -x "$root/build/bench/tightspot_bench" ]; then
  echo "== Benchmarks, once each"
  "$root/build/bench/tightspot_bench" --benchmark_min_time=0.01 >/dev/null
fi
echo "== All tests passed"
