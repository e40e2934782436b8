// A level frame drawn by SDL's software renderer at 1280 x 720 (batching on),
// all the way to the pixels, without presenting.
//
//   BM_LevelFrame  the frames of the reference drives, one after another (one
//                  tick of the drive between two frames, not timed). The
//                  first frame of each level, which rasterises the level's
//                  background, belongs to the level start and is left out.
//                  Counters: median_ms, p99_ms and max_ms over the frames of
//                  the run; rasterised, bitmaps rasterised per frame (the
//                  HUD's clock changes every frame).
//   BM_LevelFrameLarge  the same with the game's stage at 2560 x 1440: the
//                  CPU of composing a large frame, without a window's
//                  present or an X server's share of the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchGame.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

void levelFrames(benchmark::State& state, int width, int height) {
  using Clock = std::chrono::steady_clock;
  bench::DriveCycle drives(bench::DriveCycle::Headless{width, height});
  auto renderer = bench::softwareRenderer(width, height);
  std::vector<double> frames;
  frames.reserve(1 << 16);
  int drawnDrive = 0;
  std::uint64_t rasterised = 0, measured = 0;
  for (auto _ : state) {
    // The next frame of a running level that is not its first.
    for (;;) {
      drives.tick();
      if (!drives.levelRunning()) continue;
      if (drawnDrive == drives.drivesStarted()) break;
      drawnDrive = drives.drivesStarted();
      renderer->draw(drives.app().stage());
    }
    const std::uint64_t before = renderer->rasterisations();
    const auto t0 = Clock::now();
    renderer->draw(drives.app().stage());
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    frames.push_back(seconds * 1e3);
    rasterised += renderer->rasterisations() - before;
    ++measured;
  }
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = bench::percentile(frames, 0.5);
  state.counters["p99_ms"] = bench::percentile(frames, 0.99);
  state.counters["max_ms"] = bench::percentile(frames, 1.0);
  state.counters["rasterised"] = measured ? static_cast<double>(rasterised) / static_cast<double>(measured) : 0;
  state.counters["drives"] = drives.drivesStarted();
}
void BM_LevelFrame(benchmark::State& state) {
  levelFrames(state, bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT);
}
void BM_LevelFrameLarge(benchmark::State& state) {
  levelFrames(state, bench::LARGE_WIDTH, bench::LARGE_HEIGHT);
}
BENCHMARK(BM_LevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrameLarge)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
