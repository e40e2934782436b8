#!/usr/bin/env bash
# Builds the Release game and its benchmarks, runs every benchmark and prints
# one table: each figure, its budget, and whether it is inside it.
#   tools/bench.sh [BUILD_DIR]   (default: build)
# The raw results stay in BUILD_DIR/bench-results/ (Google Benchmark JSON).
# Takes about ten minutes: the frame benchmark draws ~20 s of the reference
# drives, the background one waits 10 s in a window (under Xvfb), the peak
# memory one replays a minute of game in a window, callgrind plays every
# reference drive once (about a minute), and in a real window under Xvfb the
# start-up runs a few dozen times, the CPU is taken over 10 s of a menu and
# of driving, and every reference drive is played at 1280 x 720 and at
# 2560 x 1440 for the peak memory (about four minutes).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$build" Release
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
results="$build/bench-results"
mkdir -p "$results"
bench="$build/bench/tightspot_bench"

# A real X window: Xvfb with a screen of WxHxD, the command run inside it. The
# display number starts at a random one, so that two runs started at the same
# moment on one machine do not both take the first free number. -noreset: an X
# server resets itself when its last client leaves, and a benchmark that opens
# its next window during that reset is refused ("x11 not available").
xvfb() {  # SCREEN COMMAND...
  local screen="$1"
  shift
  xvfb-run -a -n "$((100 + RANDOM % 800))" -s "-noreset -screen 0 $screen" "$@"
}
run() {  # NAME FILTER [ARGS...]: one benchmark run into results/NAME.json
  local name="$1" filter="$2"
  shift 2
  echo "== $name" >&2
  "$bench" --benchmark_filter="$filter" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" >&2
}
run steps 'BM_(LevelTick|DriveTick|WorldStep|WallBuild)'
run replay 'BM_Replay$' --benchmark_min_time=2
run start 'BM_LevelStart/'
run frame 'BM_LevelFrame' --benchmark_min_time=20
run allocations 'BM_Allocations(PerTick|InDrives)$' --benchmark_min_time=2
run startup 'BM_StartUp/' --benchmark_min_time=2
TIGHTSPOT_REPLAY_SECONDS=60 run memory 'BM_PeakMemory/'
TIGHTSPOT_REPLAY_SECONDS=60 run memory-large 'BM_PeakMemoryLarge'
echo "== background (a window under Xvfb)" >&2
TIGHTSPOT_BACKGROUND_SECONDS=10 SDL_VIDEODRIVER=x11 xvfb 1280x720x24 \
  "$bench" --benchmark_filter='BM_Background' --benchmark_out="$results/background.json" \
  --benchmark_out_format=json >&2
echo "== frames in a window under Xvfb" >&2
SDL_VIDEODRIVER=x11 xvfb 2560x1440x24 \
  "$bench" --benchmark_filter='BM_WindowFrame' --benchmark_min_time=10 --benchmark_out="$results/window.json" \
  --benchmark_out_format=json >&2
echo "== start-up, CPU and memory in a window under Xvfb" >&2
SDL_VIDEODRIVER=x11 xvfb 2560x1440x24 \
  "$bench" --benchmark_filter='BM_StartUpWindow' --benchmark_min_time=3 --benchmark_out="$results/startup-window.json" \
  --benchmark_out_format=json >&2
TIGHTSPOT_CPU_SECONDS=10 SDL_VIDEODRIVER=x11 xvfb 2560x1440x24 \
  "$bench" --benchmark_filter='BM_WindowCpu' --benchmark_out="$results/cpu-window.json" --benchmark_out_format=json >&2
TIGHTSPOT_MEMORY_DRIVES=all SDL_VIDEODRIVER=x11 xvfb 2560x1440x24 \
  "$bench" --benchmark_filter='BM_DriveMemory' --benchmark_out="$results/memory-window.json" \
  --benchmark_out_format=json >&2
echo "== callgrind" >&2
"$root/tools/callgrind-ratio.sh" "$build" | tee "$results/callgrind.txt" >&2

# A field of the first benchmark whose name starts with PREFIX.
field() { jq -r --arg p "$2" --arg f "$3" '[.benchmarks[] | select(.name | startswith($p))][0][$f]' "$results/$1.json"; }
ratio="$(awk '/ratio tick/ {print $NF}' "$results/callgrind.txt")"
starts="$(jq -r '[.benchmarks[] | select(.name | startswith("BM_LevelStart/")) | .real_time] | sort | "\(.[(length / 2 | floor)]) \(.[-1])"' "$results/start.json")"

row() {  # FIGURE VALUE UNIT OP BUDGET
  local ok
  if ! [[ "$2" =~ ^[0-9.eE+-]+$ ]]; then
    printf "%-44s %12s %-9s %2s %-10s %s\n" "$1" "n/a" "$3" "$4" "$5" "-"
    return
  fi
  ok="$(awk -v v="$2" -v b="$5" -v op="$4" 'BEGIN { print ((op == "<=" ? v <= b : v >= b) ? "yes" : "NO") }')"
  printf "%-44s %12.3f %-9s %2s %-10s %s\n" "$1" "$2" "$3" "$4" "$5" "$ok"
}
echo
printf "%-44s %12s %-9s %-13s %s\n" "figure" "measured" "" "budget" "inside"
row "game tick / bare world step, drives, instructions" "$ratio" "x" "<=" 1.15
row "game tick / bare world step, drives, time" "$(field steps BM_DriveTick ratio)" "x" "<=" 1.15
row "the same, car at a wall (circle drive), time" "$(field steps BM_LevelTick ratio)" "x" "<=" 1.25
row "bare world step" "$(field steps BM_WorldStep real_time)" "us" ">=" 0
row "headless replay, 20 drives" "$(field replay BM_Replay ticks_per_s)" "ticks/s" ">=" 50000
row "level start, median level" "${starts% *}" "ms" "<=" 50
row "level start, worst level" "${starts#* }" "ms" "<=" 50
row "level frame, median" "$(field frame BM_LevelFrame median_ms)" "ms" "<=" 2
row "level frame, 99th percentile" "$(field frame BM_LevelFrame p99_ms)" "ms" "<=" 4
row "window frame 1280 x 720 (tick + present), median" "$(field window BM_WindowFrame/1280/720 median_ms)" "ms" "<=" 1.5
row "window frame 1280 x 720, 99th percentile" "$(field window BM_WindowFrame/1280/720 p99_ms)" "ms" "<=" 3
row "window frame 2560 x 1440, median" "$(field window BM_WindowFrame/2560/1440 median_ms)" "ms" "<=" 4
row "window frame 2560 x 1440, 99th percentile" "$(field window BM_WindowFrame/2560/1440 p99_ms)" "ms" "<=" 8
row "start to first frame, real window (X11)" "$(field startup-window BM_StartUpWindow/0 first_frame_ms)" "ms" "<=" 200
row "the same, the machine's own audio" "$(field startup-window BM_StartUpWindow/1 first_frame_ms)" "ms" "<=" 200
row "start-up to the first frame (dummy video)" "$(field startup BM_StartUp first_frame_ms)" "ms" "<=" 200
row "peak memory, start-up" "$(field startup BM_StartUp peak_mb)" "MB" "<=" 64
row "peak memory, real window, drives, 1280 x 720" "$(field memory-window BM_DriveMemory/1280/720 peak_mb)" "MB" "<=" 64
row "peak memory, real window, drives, 2560 x 1440" "$(field memory-window BM_DriveMemory/2560/1440 peak_mb)" "MB" "<=" 128
row "peak memory, level start + one minute" "$(field memory BM_PeakMemory peak_mb)" "MB" "<=" 64
row "peak memory, the same at 2560 x 1440" "$(field memory-large BM_PeakMemoryLarge peak_mb)" "MB" "<=" 128
row "CPU, a menu at rest, real window 720p" "$(field cpu-window BM_WindowCpu/0 cpu_percent)" "%" "<=" 2
row "CPU, driving, real window 720p" "$(field cpu-window BM_WindowCpu/1 cpu_percent)" "%" "<=" 15
row "heap allocations per tick, steady drive" "$(field allocations BM_AllocationsPerTick mallocs_per_tick)" "" "<=" 0
row "heap allocations per tick, drives" "$(field allocations BM_AllocationsInDrives mallocs_per_tick)" "" "<=" 0
row "background: frames in 10 s" "$(field background BM_Background frames)" "" "<=" 0
row "background: CPU, % of one core" "$(field background BM_Background cpu_percent)" "%" "<=" 1
