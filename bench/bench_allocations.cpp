// Heap allocations while a level runs, counted by the benchmark binary's own
// malloc and operator new (AllocationCounter).
//
//   BM_AllocationsPerTick    the level with the most walls, the car driving a
//                            circle: allocations per tick once it runs (the
//                            first second is not counted). mallocs counts
//                            every allocation in the process, news those of
//                            C++ code.
//   BM_AllocationsInDrives   the reference drives, tick by tick, while a level
//                            runs: allocations per tick, and the ticks that
//                            allocated at all (a bay reached, say).
//   BM_AllocationsPerFrame   the same drives drawn by the software renderer:
//                            allocations per frame (new text is rasterised).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchGame.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

constexpr int WARM_UP_TICKS = 30;

void report(benchmark::State& state, bench::Allocations total, double ticks, const char* per) {
  state.counters[std::string("mallocs_per_") + per] = ticks > 0 ? static_cast<double>(total.mallocs) / ticks : 0;
  state.counters[std::string("news_per_") + per] = ticks > 0 ? static_cast<double>(total.news) / ticks : 0;
}

void BM_AllocationsPerTick(benchmark::State& state) {
  bench::CircleDrive level(bench::levelWithMostWalls());
  for (int i = 0; i < WARM_UP_TICKS; ++i) level.tick();
  bench::Allocations total;
  for (auto _ : state) {
    const bench::Allocations before = bench::allocationCount();
    level.tick();
    const bench::Allocations after = bench::allocationCount();
    total.mallocs += after.mallocs - before.mallocs;
    total.news += after.news - before.news;
  }
  if (!level.running()) state.SkipWithError("the level ended");
  report(state, total, static_cast<double>(state.iterations()), "tick");
}
BENCHMARK(BM_AllocationsPerTick);

void BM_AllocationsInDrives(benchmark::State& state) {
  bench::DriveCycle drives;
  bench::Allocations total;
  double ticks = 0, allocating = 0;
  for (auto _ : state) {
    // Only ticks that begin and end with the level running: the start and the
    // end of a level build and tear down whole screens.
    const bool before = drives.levelRunning();
    const int drive = drives.drivesStarted();
    const bench::Allocations a = bench::allocationCount();
    drives.tick();
    const bench::Allocations b = bench::allocationCount();
    if (!before || !drives.levelRunning() || drives.drivesStarted() != drive) continue;
    ticks += 1;
    total.mallocs += b.mallocs - a.mallocs;
    total.news += b.news - a.news;
    allocating += b.mallocs != a.mallocs ? 1 : 0;
  }
  report(state, total, ticks, "tick");
  state.counters["allocating_ticks"] = allocating;
  state.counters["ticks"] = ticks;
}
BENCHMARK(BM_AllocationsInDrives);

void BM_AllocationsPerFrame(benchmark::State& state) {
  bench::DriveCycle drives;
  auto renderer = bench::softwareRenderer();
  bench::Allocations total;
  double frames = 0;
  for (auto _ : state) {
    drives.tick();
    if (!drives.levelRunning()) continue;
    const bench::Allocations a = bench::allocationCount();
    renderer->draw(drives.app().stage());
    const bench::Allocations b = bench::allocationCount();
    frames += 1;
    total.mallocs += b.mallocs - a.mallocs;
    total.news += b.news - a.news;
  }
  report(state, total, frames, "frame");
}
BENCHMARK(BM_AllocationsPerFrame);

}  // namespace
