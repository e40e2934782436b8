// Test entry point: every test starts from the class-level state of a fresh
// program load, on SDL's dummy video and audio drivers unless the run names
// others (a window test needs no display, and the game takes those drivers
// only when they are named).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "code/CarSpecs.h"
#include "code/Main.h"
#include "widgets/Widgets.h"

namespace {
class ResetClassState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Main::resetClassState(); }
};
}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  registerWidgets(carSpecs);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetClassState);
  return RUN_ALL_TESTS();
}
