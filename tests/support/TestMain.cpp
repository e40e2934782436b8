// Test entry point: every test starts from the class-level state of a fresh
// program load.
#include <gtest/gtest.h>

#include "code/CarSpecs.h"
#include "code/Main.h"
#include "widgets/Widgets.h"

namespace {
class ResetClassState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Main::resetClassState(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  registerWidgets(carSpecs);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetClassState);
  return RUN_ALL_TESTS();
}
