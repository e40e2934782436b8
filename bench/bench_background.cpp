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
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "BenchGame.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Uint32 quit(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  return 0;
}

void BM_Background(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const char* env = std::getenv("TIGHTSPOT_BACKGROUND_SECONDS");
  const double seconds = env ? std::atof(env) : 0.5;
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  AppOptions options;
  options.width = bench::SCREEN_WIDTH;
  options.height = bench::SCREEN_HEIGHT;
  options.seed = 1;
  options.level = bench::levelWithMostWalls();
  Main::resetClassState();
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
    const int framesBefore = window.renderer().framesPresented();
    const double cpuBefore = cpuSeconds();
    const auto t0 = Clock::now();
    SDL_TimerID timer = SDL_AddTimer(static_cast<Uint32>(seconds * 1000), quit, nullptr);
    window.runLoop();
    SDL_RemoveTimer(timer);
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - cpuBefore;
    frames += window.renderer().framesPresented() - framesBefore;
  }
  state.counters["frames"] = frames;
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["seconds"] = wall;
}
BENCHMARK(BM_Background)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
