// Box2D's memory comes from the physics heap: blocks are reused, worlds give
// them back, and a level once running takes nothing more from the system.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "app/App.h"
#include "code/LevelRun.h"
#include "code/LevelStore.h"
#include "platform/box2d/PhysicsHeap.h"
#include "support/ReferenceDrive.h"

namespace heap = ts::physics_heap;

namespace {

TEST(PhysicsHeap, BlocksAreAlignedReusedAndLargeOnesGoBack) {
  for (std::size_t size : {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{16384}, std::size_t{131072},
                           std::size_t{131073}}) {
    SCOPED_TRACE(size);
    void* a = heap::allocate(size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    static_cast<unsigned char*>(a)[size - 1] = 1;  // the whole block is writable (ASan checks)
    const heap::Stats held = heap::stats();
    heap::release(a);
    const heap::Stats back = heap::stats();
    EXPECT_EQ(back.inUse + 1, held.inUse);
    if (size <= 131072) {
      // The block waits in its class's list for the next request.
      void* b = heap::allocate(size);
      EXPECT_EQ(b, a);
      EXPECT_EQ(heap::stats().fromSystem, back.fromSystem);
      heap::release(b);
    } else {
      EXPECT_EQ(back.fromSystem + 1, held.fromSystem) << "a large block goes back to the system";
    }
  }
}

TEST(PhysicsHeap, ServesBox2DAndKeepsWhatAWorldGivesBack) {
  heap::reserve();
  const heap::Stats before = heap::stats();
  {
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    for (int i = 0; i < 50; ++i) {
      def.position.Set(static_cast<float>(i) * 2.5f, 0);
      world.CreateBody(&def)->CreateFixture(&box, 0);
    }
    EXPECT_GT(heap::stats().inUse, before.inUse) << "Box2D's allocations do not reach the physics heap";
  }
  const heap::Stats after = heap::stats();
  EXPECT_EQ(after.inUse, before.inUse);
  EXPECT_EQ(after.fromSystem, before.fromSystem) << "the reserve covers a small world";
}

// Every reference drive, from the level's first tick to its end: contacts
// reaching new highs and the first step's pairs take blocks from the lists.
TEST(PhysicsHeap, RunningLevelsTakeNothingFromTheSystem) {
  playEveryReferenceDrive([](App&, const std::function<void()>& play) {
    const std::size_t taken = heap::stats().fromSystem;
    play();
    EXPECT_EQ(heap::stats().fromSystem, taken);
  });
}

}  // namespace
