// A running level's tick takes nothing from the heap: every reference drive,
// tick by tick, counted by this binary's own operator new (the physics heap's
// test covers Box2D's memory, which does not come through operator new). Nor
// does a window's sound (the SDL mixer's plays, stops and completions), nor a
// key that walks a menu's focus.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/App.h"
#include "code/LevelRun.h"
#include "platform/sdl/SdlSound.h"
#include "support/AllocationCounter.h"
#include "support/ReferenceDrive.h"

namespace {

// What the ticks of a drive allocated: those that begin and end with the same
// level running, and those that end it (a result screen is built: they must
// allocate, or nothing is being counted).
struct TickCounts {
  const Main& main;
  int runningTicks = 0;
  int firstAllocatingTick = -1;
  std::uint64_t inRunningTicks = 0;
  std::uint64_t inEndingTicks = 0;

  bool running = false;  // a level ran when the tick began
  std::uint64_t before = 0;

  void begin() {
    running = main.run->_world != nullptr;
    before = allocations::news();
  }
  void end() {
    const std::uint64_t taken = allocations::news() - before;
    if (!running) return;
    if (main.run->_world) {
      runningTicks += 1;
      inRunningTicks += taken;
      if (taken > 0 && firstAllocatingTick < 0) firstAllocatingTick = runningTicks;
    } else {
      inEndingTicks += taken;
    }
  }
};

TEST(TickAllocations, EveryReferenceDriveRunsWithoutTakingFromTheHeap) {
  playEveryReferenceDrive([](App& app, const std::function<void()>& play) {
    TickCounts counts{app.game()};
    app.watchTicks({[&counts] { counts.begin(); }, [&counts] { counts.end(); }});
    play();
    EXPECT_GT(counts.runningTicks, 100);
    EXPECT_EQ(counts.inRunningTicks, 0u) << "first allocating tick: " << counts.firstAllocatingTick;
    EXPECT_GT(counts.inEndingTicks, 0u) << "the result screen was built without one allocation counted";
  });
}

// The real mixer on SDL's dummy audio driver (set for every test run), used as
// a level uses it: the engine's start-up then its steady part, a crash, the
// music played on from its start by its completion, and stops. Each sound
// plays near its end, so that its completion comes within a few frames.
class SdlMixerRound {
 public:
  SdlMixerRound() {
    std::string error;
    mixer_ = ts::SdlSound::open(error);
    if (!mixer_) return;
    acc_ = mixer_->createSound("acc", ts::SoundMixer::Kind::Effect);
    hit_ = mixer_->createSound("hit", ts::SoundMixer::Kind::Effect);
    music_ = mixer_->createSound("Music", ts::SoundMixer::Kind::Music);
  }
  bool open() const { return mixer_ && acc_->length() > 0 && hit_->length() > 0 && music_->length() > 0; }

  // One round; returns whether every completion came and was handled.
  bool run() {
    completions_ = 0;
    accCh_ = acc_->play(acc_->length() - 40);
    sub_ = accCh_->soundComplete.connect([this] { engineStartedUp(); });
    hitCh_ = hit_->play(hit_->length() - 40);
    if (!awaitCompletions(1)) return false;
    accCh_->stop();
    sub_.reset();
    hitCh_.reset();

    musicCh_ = music_->play(music_->length() - 100);
    sub_ = musicCh_->soundComplete.connect([this] { musicPlayedThrough(); });
    if (!awaitCompletions(2)) return false;
    musicCh_->stop();
    sub_.reset();
    musicCh_.reset();
    return mixer_->playbacks().empty();
  }

 private:
  void engineStartedUp() {
    ++completions_;
    accCh_ = acc_->play(1200, 999);
  }
  void musicPlayedThrough() {
    ++completions_;
    musicCh_ = music_->play(0);
  }
  bool awaitCompletions(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (completions_ < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      mixer_->deliverCompletions();
    }
    return completions_ >= count;
  }

  std::unique_ptr<ts::SdlSound> mixer_;
  std::unique_ptr<ts::Sound> acc_, hit_, music_;
  std::shared_ptr<ts::SoundChannel> accCh_, hitCh_, musicCh_;
  ts::Subscription sub_;
  int completions_ = 0;
};

TEST(SoundAllocations, TheSdlMixersPlaysStopsAndCompletionsTakeNothingFromTheHeap) {
  SdlMixerRound round;
  ASSERT_TRUE(round.open());
  // The first round makes what is made once: the parts played from a
  // position, SDL's and the stream's own first use.
  ASSERT_TRUE(round.run());
  const std::uint64_t before = allocations::news();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(round.run()) << "round " << i;
  EXPECT_EQ(allocations::news() - before, 0u);
}

// The arrows on the title screen move the focus between its buttons (and,
// where nothing lies that way, leave it): a walk over the screen's graphics,
// no list of them made.
TEST(KeyAllocations, ArrowsWalkingTheTitleScreensFocusTakeNothingFromTheHeap) {
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  App app(options);
  app.runTicks(177);  // the preloader's last tick: the title comes up
  const ts::Graphic* first = app.stage().focused();
  ASSERT_NE(first, nullptr);
  // Left reaches the settings' gear in the corner, Right comes back.
  const char* keys[] = {"Down", "Right", "Up", "Left", "Right"};
  for (const char* key : keys) app.keyDown(key), app.keyUp(key);  // whatever is made once
  ASSERT_EQ(app.stage().focused(), first);
  const std::string down = "Down", up = "Up";
  const std::uint64_t before = allocations::news();
  app.keyDown(down);
  const ts::Graphic* moved = app.stage().focused();
  app.keyUp(down);
  app.keyDown(up);
  app.keyUp(up);
  EXPECT_EQ(allocations::news() - before, 0u);
  EXPECT_NE(moved, first) << "Down moved the focus";
  EXPECT_EQ(app.stage().focused(), first) << "Up moved it back";
}

}  // namespace
