// What the game costs a player's machine at its real pace, in a real window
// of 1280 x 720 (tools/bench.sh runs it under Xvfb with SDL_VIDEODRIVER=x11;
// with the dummy driver, as in CI, it only shows that it runs). Each one runs
// for TIGHTSPOT_CPU_SECONDS of real time (1 by default; tools/bench.sh asks
// for 10).
//
//   BM_WindowCpu/0  a menu at rest: the title screen after the preloader,
//                  nothing touched (the music playing), in the game's own
//                  loop (SdlPlatform::runLoop, 30 ticks a second).
//   BM_WindowCpu/1  driving: the reference drives from level 1 on, each
//                  frame one tick and one presented frame (App::runTicks(1)),
//                  paced at 30 a second as the loop paces them (a sleep until
//                  the next frame is due).
// Counters: cpu_percent, the process's CPU time (every thread: SDL's audio
// thread and the painters too; not the X server's) over the wall time, as a
// share of one core; frames presented in that time.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "BenchGame.h"

namespace {

constexpr int FRAME_RATE = 30;

double secondsToRun() {
  const char* env = std::getenv("TIGHTSPOT_CPU_SECONDS");
  return env ? std::atof(env) : 1.0;
}

void menuAtRest(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  AppOptions options;
  options.width = bench::SCREEN_WIDTH;
  options.height = bench::SCREEN_HEIGHT;
  options.seed = 1;
  options.dataDir = bench::scratchDataDir();
  App app(options);
  app.runTicks(200);  // the preloader, then the title screen with its music
  double cpu = 0, wall = 0, frames = 0;
  for (auto _ : state) {
    const bench::LoopFigures run = bench::runWindowLoop(app, secondsToRun());
    wall += run.wallSeconds;
    cpu += run.cpuSeconds;
    frames += run.frames;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["frames"] = frames;
  state.counters["seconds"] = wall;
}

void driving(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  bench::DriveCycle drives(bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT);
  drives.tick();  // the level's start
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / FRAME_RATE));
  double cpu = 0, wall = 0, frames = 0;
  for (auto _ : state) {
    const double cpuBefore = bench::processCpuSeconds();
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsToRun()));
    for (auto next = t0; Clock::now() < until; ++frames) {
      drives.tick();
      next += period;
      std::this_thread::sleep_until(next);
    }
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += bench::processCpuSeconds() - cpuBefore;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["frames"] = frames;
  state.counters["seconds"] = wall;
  state.counters["drives"] = drives.drivesStarted();
}

void BM_WindowCpu(benchmark::State& state) {
  if (state.range(0) == 0)
    menuAtRest(state);
  else
    driving(state);
}
BENCHMARK(BM_WindowCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
