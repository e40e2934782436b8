#!/usr/bin/env bash
# Builds the fuzz targets with clang (into build-fuzz/) and runs each for a
# bounded time on its seed corpus: tools/fuzz.sh [SECONDS_EACH] [TARGET...]
# (default 20 s each, every target). New inputs go to build-fuzz/corpus/, the
# seeds in fuzz/corpus/ are only read. A crash or a sanitizer report fails the
# run and leaves the input that caused it in build-fuzz/ (crash-*, leak-*).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
shift $(( $# > 0 ? 1 : 0 )) || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(store level art script feed picture drive settings)
dir="$root/build-fuzz"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTIGHTSPOT_FUZZ=ON -DTIGHTSPOT_TESTS=OFF -DTIGHTSPOT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
cd "$dir"
# Each target gets a temporary folder of its own, which must be empty again
# when it ends: a target removes whatever it makes.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tightspot-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "corpus/$t"
  echo "== fuzz_$t for $seconds s"
  TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "./fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "corpus/$t" "$root/fuzz/corpus/$t" 2>"fuzz_$t.log" || { tail -60 "fuzz_$t.log"; exit 1; }
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "fuzz_$t.log" | tr '\n' ' '
  echo
  if [ -n "$(ls -A "$scratch")" ]; then
    echo "fuzz_$t left files in the temporary folder:" $(ls -A "$scratch")
    exit 1
  fi
done
