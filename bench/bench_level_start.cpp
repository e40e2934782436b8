// Starting a level at 1280 x 720: initiateGame (the level art, the car, the
// walls, the HUD and the dashboard) and the first frame drawn by the software
// renderer, which rasterises the level's cached background and every other
// piece of art of the level (a renderer that has drawn nothing yet).
//
//   BM_LevelStart/N  level N. The tool/bench.sh table gives the median and
//                    the worst of the twenty.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchGame.h"
#include "code/Main.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

void BM_LevelStart(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int level = static_cast<int>(state.range(0));
  auto game = bench::startGame(level);
  Main& main = game->game();
  for (auto _ : state) {
    main.resetLevel();
    auto renderer = bench::softwareRenderer();
    const auto t0 = Clock::now();
    main.currentLevel = level;
    main.initiateGame(level);
    renderer->draw(game->stage());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    state.counters["rasterised"] = static_cast<double>(renderer->rasterisations());
  }
  state.counters["walls"] = static_cast<double>(main.bodyCount() - 5);
}
BENCHMARK(BM_LevelStart)->DenseRange(1, 20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
