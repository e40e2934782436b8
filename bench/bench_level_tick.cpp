// One frame of a running level against the bare physics step inside it. The
// level is the one with the most walls; the car drives in a circle (Up and
// Right held), its life topped up so that the level never ends.
//
//   BM_LevelTick   one stage tick of the running level: the graphics'
//                  timelines, the dashboard's step, the car's drive step and
//                  the level update (HUD, tests, camera, world step, graphics).
//                  Counters: tick_us, the time of one tick; bare_step_us,
//                  Box2D's own measure of its b2World::Step in those same
//                  ticks (the same world, in the same state, with nothing of
//                  the game around it); ratio = tick_us / bare_step_us.
//   BM_DriveTick   the same over every reference drive, as a player drives
//                  it: the ticks in which a level runs (level starts and
//                  result screens left out), the drives one after another.
//                  Counters as BM_LevelTick's.
//   BM_WallBuild   building the level's walls into a fresh world (once per
//                  level start).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <memory>

#include "BenchGame.h"
#include "code/Car.h"
#include "code/LevelRun.h"
#include "code/LevelStore.h"
#include "code/Main.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Stage.h"

namespace {

int levelWithMostWalls() {
  int best = 1;
  LevelStore levels;
  for (int n = 2; n <= LevelStore::LEVEL_COUNT; ++n)
    if (levels.getLevel(n).size() > levels.getLevel(best).size()) best = n;
  return best;
}

// The game, headless, with the level running and the car driving.
struct RunningLevel {
  ts::HeadlessPlatform platform;
  ts::Stage stage;
  Main* main = nullptr;

  RunningLevel() {
    auto m = std::make_unique<Main>(platform, stage);
    main = m.get();
    stage.addChild(std::move(m));
    stage.resize(1280, 720);
    main->currentLevel = levelWithMostWalls();
    main->playGame(main->currentLevel);
    main->keyboard.hold(ControlAction::Up, true);
    main->keyboard.hold(ControlAction::Right, true);
  }
  ~RunningLevel() {
    while (stage.numChildren() > 0) stage.removeChildAt(stage.numChildren() - 1);
  }
  void tick() {
    main->run->life = 40;
    platform.advanceFrame();
    stage.tick();
  }
  bool running() const { return main->run->_world != nullptr; }
};

void BM_LevelTick(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  RunningLevel level;
  double tickSeconds = 0, stepMilliseconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    level.tick();
    tickSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    if (level.main->run->_world) stepMilliseconds += level.main->run->_world->GetProfile().step;
  }
  if (!level.running()) {
    state.SkipWithError("the level ended");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bodies"] = static_cast<double>(level.main->bodyCount());
  state.counters["contacts"] = level.main->run->_world->GetContactCount();
  state.counters["tick_us"] = tickSeconds / n * 1e6;
  state.counters["bare_step_us"] = stepMilliseconds / n * 1e3;
  state.counters["ratio"] = stepMilliseconds > 0 ? tickSeconds * 1e3 / stepMilliseconds : 0;
}
BENCHMARK(BM_LevelTick)->MinTime(2);

void BM_DriveTick(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  bench::DriveCycle drives;
  double tickSeconds = 0, stepMilliseconds = 0, ticks = 0;
  for (auto _ : state) {
    drives.prepare();
    if (!drives.levelRunning()) {
      drives.tick();
      continue;
    }
    const auto t0 = Clock::now();
    drives.tick();
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    // The tick that ends a level tears its world down: its step is not
    // known, so the tick is left out.
    if (!drives.app().game().run->_world) continue;
    tickSeconds += took;
    stepMilliseconds += drives.app().game().run->_world->GetProfile().step;
    ++ticks;
  }
  state.counters["ticks"] = ticks;
  state.counters["drives"] = drives.drivesStarted();
  state.counters["tick_us"] = ticks > 0 ? tickSeconds / ticks * 1e6 : 0;
  state.counters["bare_step_us"] = ticks > 0 ? stepMilliseconds / ticks * 1e3 : 0;
  state.counters["ratio"] = stepMilliseconds > 0 ? tickSeconds * 1e3 / stepMilliseconds : 0;
}
BENCHMARK(BM_DriveTick)->MinTime(2);

void BM_WallBuild(benchmark::State& state) {
  RunningLevel level;
  for (auto _ : state) {
    b2World world(b2Vec2(0, 0));
    level.main->run->constructLevel(&world);
    benchmark::DoNotOptimize(world.GetBodyCount());
  }
}
BENCHMARK(BM_WallBuild);

}  // namespace

BENCHMARK_MAIN();
