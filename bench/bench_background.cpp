// The game in the background: the window's loop at frame rate 0 (as after the
// app is deactivated) with a level running, for a while.
//
//   BM_Background  one iteration runs the loop for TIGHTSPOT_BACKGROUND_SECONDS
//                  (0.5 by default; tools/bench.sh asks for 10) of real time.
//                  Counters: frames presented and cpu_percent, the process's
//                  CPU time (user and system) as a share of one core over that
//                  time. Run it under Xvfb for a real X11 window; with SDL's
//                  dummy video driver it measures SDL's own waiting.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "BenchGame.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

void BM_Background(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const char* env = std::getenv("TIGHTSPOT_BACKGROUND_SECONDS");
  const double seconds = env ? std::atof(env) : 0.5;
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  AppOptions options;
  options.dataDir = bench::scratchDataDir();
  options.width = bench::SCREEN_WIDTH;
  options.height = bench::SCREEN_HEIGHT;
  options.seed = 1;
  options.level = bench::levelWithMostWalls();
  App app(options);
  auto& window = dynamic_cast<ts::SdlPlatform&>(app.platform());
  double cpu = 0, wall = 0, frames = 0;
  // One iteration: the loop ends for good at SDL_QUIT.
  // The window shown and drawn once (its first exposure draws again, as it
  // should), before the game goes to the background.
  window.renderer().render(app.stage());
  app.stage().frameRate = 0;
  for (const auto settled = Clock::now() + std::chrono::milliseconds(500); Clock::now() < settled;) {
    window.pumpEvents();
    SDL_Delay(10);
  }
  for (auto _ : state) {
    const bench::LoopFigures run = bench::runWindowLoop(app, seconds);
    wall += run.wallSeconds;
    cpu += run.cpuSeconds;
    frames += run.frames;
  }
  state.counters["frames"] = frames;
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["seconds"] = wall;
}
BENCHMARK(BM_Background)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
