// tightspot_profile: fixed amounts of the game's work, for instruction counts
// under valgrind --tool=callgrind --collect-atstart=no (see
// tools/callgrind-ratio.sh). Only the measured part is collected; the warm-up
// before it is not.
//
//   tightspot_profile ticks N [WARMUP]    N ticks of the level with the most
//                                         walls, the car driving a circle
//   tightspot_profile frames N [WARMUP]   N level frames of the reference
//                                         drives, software renderer, 1280 x 720
//   tightspot_profile frames-large N [WARMUP]
//                                         the same with the stage at 2560 x 1440
//   tightspot_profile drives              every tick of every reference drive
//                                         in which a level runs, once each (the
//                                         level starts and result screens are
//                                         not collected)
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "BenchGame.h"
#include "platform/sdl/SdlRenderer.h"

namespace {

int ticks(int count, int warmup) {
  bench::CircleDrive level(bench::levelWithMostWalls());
  for (int i = 0; i < warmup; ++i) level.tick();
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < count; ++i) level.tick();
  CALLGRIND_TOGGLE_COLLECT;
  if (!level.running()) {
    std::cerr << "tightspot_profile: the level ended\n";
    return 1;
  }
  return 0;
}

int frames(int count, int warmup, int width, int height) {
  bench::DriveCycle drives(bench::DriveCycle::Headless{width, height});
  auto renderer = bench::softwareRenderer(width, height);
  for (int i = 0; i < warmup; ++i) {
    drives.tick();
    renderer->draw(drives.app().stage());
  }
  for (int i = 0; i < count;) {
    drives.tick();
    if (!drives.levelRunning()) continue;
    CALLGRIND_TOGGLE_COLLECT;
    renderer->draw(drives.app().stage());
    CALLGRIND_TOGGLE_COLLECT;
    ++i;
  }
  return 0;
}

int drives() {
  bench::DriveCycle cycle;
  const int total = static_cast<int>(bench::levelsWithDrives().size());
  int ticks = 0;
  while (cycle.drivesStarted() <= total) {
    cycle.prepare();
    const int drive = cycle.drivesStarted();
    const bool running = cycle.levelRunning();
    if (running) CALLGRIND_TOGGLE_COLLECT;
    const bool more = cycle.tick();
    if (running) CALLGRIND_TOGGLE_COLLECT;
    ticks += running ? 1 : 0;
    // The next call would start the first drive again.
    if (!more && drive == total) break;
  }
  std::cout << ticks << " ticks collected\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  const int warmup = argc > 3 ? std::atoi(argv[3]) : 300;
  if (mode == "drives") return drives();
  if ((mode != "ticks" && mode != "frames" && mode != "frames-large") || count <= 0 || warmup < 0) {
    std::cerr << "usage: tightspot_profile ticks|frames|frames-large N [WARMUP] | drives\n";
    return 2;
  }
  if (mode == "ticks") return ticks(count, warmup);
  return mode == "frames" ? frames(count, warmup, bench::SCREEN_WIDTH, bench::SCREEN_HEIGHT)
                          : frames(count, warmup, bench::LARGE_WIDTH, bench::LARGE_HEIGHT);
}
