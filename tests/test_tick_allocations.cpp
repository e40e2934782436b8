// A running level's tick takes nothing from the heap: every reference drive,
// tick by tick, counted by this binary's own operator new (the physics heap's
// test covers Box2D's memory, which does not come through operator new).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "app/App.h"
#include "support/ReferenceDrive.h"

namespace {

std::atomic<std::uint64_t> gNews{0};

void* counted(std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return counted(size);
}
void* operator new[](std::size_t size) {
  return counted(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// The game as a script host that runs one tick at a time and counts what the
// ticks allocate: those that begin and end with the same level running, and
// those that end it (a result screen is built: they must allocate, or nothing
// is being counted).
class CountingHost : public ScriptHost {
 public:
  explicit CountingHost(App& app) : app_(app) {}
  void runTicks(int count) override {
    for (int i = 0; i < count && !app_.finished(); ++i) {
      const bool running = Main::_world != nullptr;
      const std::uint64_t before = gNews.load();
      app_.runTicks(1);
      const std::uint64_t taken = gNews.load() - before;
      if (!running) continue;
      if (Main::_world) {
        runningTicks += 1;
        inRunningTicks += taken;
        if (taken > 0 && firstAllocatingTick < 0) firstAllocatingTick = runningTicks;
      } else {
        inEndingTicks += taken;
      }
    }
  }
  ts::Stage& scriptStage() override { return app_.scriptStage(); }
  nlohmann::json dumpState() override { return app_.dumpState(); }
  bool screenshot(const std::string& pngPath, std::string& error) override { return app_.screenshot(pngPath, error); }
  void keyDown(const std::string& key) override { app_.keyDown(key); }
  void keyUp(const std::string& key) override { app_.keyUp(key); }
  void loadProgress(double loaded, double total) override { app_.loadProgress(loaded, total); }
  void activate() override { app_.activate(); }
  void deactivate() override { app_.deactivate(); }
  bool finished() const override { return app_.finished(); }

  int runningTicks = 0;
  int firstAllocatingTick = -1;
  std::uint64_t inRunningTicks = 0;
  std::uint64_t inEndingTicks = 0;

 private:
  App& app_;
};

TEST(TickAllocations, EveryReferenceDriveRunsWithoutTakingFromTheHeap) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    std::istringstream drive(referenceDrive(n));
    ASSERT_FALSE(drive.str().empty()) << "no reference drive";
    App app(referenceDriveOptions(n));
    ASSERT_NE(Main::_world, nullptr);
    CountingHost host(app);
    std::ostream nowhere(nullptr);
    ScriptRunner runner(host, nowhere, nowhere);
    app.addGameCommands(runner);
    EXPECT_EQ(runner.run(drive), ScriptRunner::OK);
    EXPECT_EQ(Main::_world, nullptr) << "the drive ends the level";
    EXPECT_GT(host.runningTicks, 100);
    EXPECT_EQ(host.inRunningTicks, 0u) << "first allocating tick: " << host.firstAllocatingTick;
    EXPECT_GT(host.inEndingTicks, 0u) << "the result screen was built without one allocation counted";
  }
}

}  // namespace
