// Test entry point: on SDL's dummy video and audio drivers unless the run
// names others (a window test needs no display, and the game takes those
// drivers only when they are named). Every test builds the game objects it
// needs afresh; nothing of one test's game outlives it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "code/CarSpecs.h"
#include "widgets/Widgets.h"

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  registerWidgets(carSpecs);
  return RUN_ALL_TESTS();
}
