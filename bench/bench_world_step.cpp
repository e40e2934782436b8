// The reference the game's own cost is held against: Box2D's step of the world
// of the level with the most walls, with the car driving a circle.
//
//   BM_WorldStep  the time of b2World::Step alone, as Box2D measures it
//                 (b2Profile::step), in the ticks of the running game: the
//                 same world in the same state as in BM_LevelTick, with
//                 nothing of the game around the step. Its manual time is
//                 that step time.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "BenchGame.h"
#include "code/LevelRun.h"
#include "code/Main.h"

namespace {

void BM_WorldStep(benchmark::State& state) {
  bench::CircleDrive level(bench::levelWithMostWalls());
  for (auto _ : state) {
    level.tick();
    if (!level.running()) break;
    state.SetIterationTime(level.app().game().run->_world->GetProfile().step / 1e3);
  }
  if (!level.running()) {
    state.SkipWithError("the level ended");
    return;
  }
  state.counters["bodies"] = level.app().game().run->_world->GetBodyCount();
  state.counters["contacts"] = level.app().game().run->_world->GetContactCount();
}
BENCHMARK(BM_WorldStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
