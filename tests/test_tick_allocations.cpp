// A running level's tick takes nothing from the heap: every reference drive,
// tick by tick, counted by this binary's own operator new (the physics heap's
// test covers Box2D's memory, which does not come through operator new).
#include <gtest/gtest.h>

#include <sstream>

#include "app/App.h"
#include "support/AllocationCounter.h"
#include "support/ReferenceDrive.h"

namespace {

// What the ticks of a drive allocated: those that begin and end with the same
// level running, and those that end it (a result screen is built: they must
// allocate, or nothing is being counted).
struct TickCounts {
  int runningTicks = 0;
  int firstAllocatingTick = -1;
  std::uint64_t inRunningTicks = 0;
  std::uint64_t inEndingTicks = 0;

  bool running = false;  // a level ran when the tick began
  std::uint64_t before = 0;

  void begin() {
    running = Main::_world != nullptr;
    before = allocations::news();
  }
  void end() {
    const std::uint64_t taken = allocations::news() - before;
    if (!running) return;
    if (Main::_world) {
      runningTicks += 1;
      inRunningTicks += taken;
      if (taken > 0 && firstAllocatingTick < 0) firstAllocatingTick = runningTicks;
    } else {
      inEndingTicks += taken;
    }
  }
};

TEST(TickAllocations, EveryReferenceDriveRunsWithoutTakingFromTheHeap) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    std::istringstream drive(referenceDrive(n));
    ASSERT_FALSE(drive.str().empty()) << "no reference drive";
    App app(referenceDriveOptions(n));
    ASSERT_NE(Main::_world, nullptr);
    TickCounts counts;
    app.watchTicks({[&counts] { counts.begin(); }, [&counts] { counts.end(); }});
    std::ostream nowhere(nullptr);
    ScriptRunner runner(app, nowhere, nowhere);
    app.addGameCommands(runner);
    EXPECT_EQ(runner.run(drive), ScriptRunner::OK);
    EXPECT_EQ(Main::_world, nullptr) << "the drive ends the level";
    EXPECT_GT(counts.runningTicks, 100);
    EXPECT_EQ(counts.inRunningTicks, 0u) << "first allocating tick: " << counts.firstAllocatingTick;
    EXPECT_GT(counts.inEndingTicks, 0u) << "the result screen was built without one allocation counted";
  }
}

}  // namespace
