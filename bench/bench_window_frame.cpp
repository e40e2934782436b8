// The frame a player gets: the reference drives played in a real window, each
// frame one tick of the game and the window's present, at three sizes.
//
//   BM_WindowFrame/W/H  the drives one after another in a W x H window
//                  (the game's stage at that size), each iteration one
//                  App::runTicks(1): the tick (level update, world step),
//                  the window's events, the renderer drawing the frame and
//                  presenting it. The first frame of each level (its start)
//                  and the result screens between levels are left out.
//                  Counters: median_ms, p99_ms, max_ms over the frames;
//                  cpu_percent, the process's CPU time (all its threads)
//                  over the wall time of the timed frames.
//                  Run it under Xvfb (SDL_VIDEODRIVER=x11) for a real X11
//                  window, as tools/bench.sh does; with the dummy driver (CI)
//                  it only shows that it runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchGame.h"

namespace {

void BM_WindowFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  bench::DriveCycle drives(width, height);
  std::vector<double> frames;
  frames.reserve(1 << 16);
  int startedDrive = 0;  // the drive whose first tick has been played
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    // The next tick of a running level that is not its first.
    for (;;) {
      drives.prepare();
      if (drives.levelRunning() && startedDrive == drives.drivesStarted()) break;
      startedDrive = drives.drivesStarted();
      drives.tick();
    }
    const double cpu0 = bench::processCpuSeconds();
    const auto t0 = Clock::now();
    drives.tick();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += bench::processCpuSeconds() - cpu0;
    wall += seconds;
    state.SetIterationTime(seconds);
    frames.push_back(seconds * 1e3);
  }
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = bench::percentile(frames, 0.5);
  state.counters["p99_ms"] = bench::percentile(frames, 0.99);
  state.counters["max_ms"] = bench::percentile(frames, 1.0);
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["drives"] = drives.drivesStarted();
}
BENCHMARK(BM_WindowFrame)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
