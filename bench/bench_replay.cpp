// Headless replay: every reference drive back to back, each as
// `tightspot --headless --level N --seed 1 --script levels/drives/levelN.txt`
// runs it (the game started on the level, the script run through the script
// runner).
//
//   BM_Replay  one iteration replays all the drives. Counters: ticks_per_s,
//              the ticks of the drives over the time their scripts ran;
//              start_ms, the mean time to start the game on a drive's level
//              (the program's start: the level store read, the title screen,
//              the level built); ticks; drives; and failed, the drives whose
//              script did not run through (a failed check).
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchGame.h"

namespace {

void BM_Replay(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<int> levels = bench::levelsWithDrives();
  std::vector<std::string> drives;
  for (int n : levels) drives.push_back(bench::referenceDrive(n));
  if (drives.empty()) {
    state.SkipWithError("no reference drives");
    return;
  }
  double ticks = 0, seconds = 0, startSeconds = 0, failed = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < drives.size(); ++i) {
      const auto t0 = Clock::now();
      auto game = bench::startGame(levels[i]);
      const auto t1 = Clock::now();
      int count = 0;
      failed += bench::replay(*game, drives[i], [&count] { ++count; }) != 0 ? 1 : 0;
      seconds += std::chrono::duration<double>(Clock::now() - t1).count();
      startSeconds += std::chrono::duration<double>(t1 - t0).count();
      ticks += count;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ticks_per_s"] = seconds > 0 ? ticks / seconds : 0;
  state.counters["start_ms"] = startSeconds / runs / static_cast<double>(drives.size()) * 1e3;
  state.counters["ticks"] = ticks / runs;
  state.counters["drives"] = static_cast<double>(drives.size());
  state.counters["failed"] = failed / runs;
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

}  // namespace
