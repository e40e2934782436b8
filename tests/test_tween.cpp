// Property tweens and repeating timers, driven by the stage's frame ticks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/HeadlessPlatform.h"
#include "platform/Stage.h"
#include "platform/Timer.h"
#include "platform/Tween.h"

using namespace ts;

namespace {

// Tests that property tweens and timers advance with stage ticks, at 30 ticks to the second. Each
// test builds its tweens or timers on the shared stage, calls tick() and reads the graphic's
// property or a count kept by a handler. The stage owns box, so it is declared first and outlives
// the reference. Handles are locals of the tests, so they go before the stage does.
struct TweenTest : ::testing::Test {
  Stage stage;
  HeadlessPlatform platform;
  Graphic& box = stage.addChild(std::make_unique<Graphic>());

  void tick(int n = 1) {
    // The clock moves before the stage ticks, so a timer due on this frame fires in the same pass:
    // 1000 ms on tick 30, not 31.
    for (int i = 0; i < n; ++i) {
      platform.advanceFrame();
      stage.tick();
    }
  }
};

TEST_F(TweenTest, ValuesFollowTheEasingOverTicks) {
  // One second is 30 ticks.
  struct Case {
    TweenProperty property;
    Easing easing;
    double from, to;
    int ticks;
    double expected;
  } cases[] = {
      {TweenProperty::X, Easing::Linear, 0, 300, 6, 60},
      {TweenProperty::X, Easing::Linear, 0, 300, 15, 150},
      {TweenProperty::Y, Easing::Linear, 100, -200, 20, -100},
      {TweenProperty::Alpha, Easing::EaseInOut, 0, 1, 6, 0.08},  // t 0.2: 2t^2
      {TweenProperty::Alpha, Easing::EaseInOut, 0, 1, 15, 0.5},
      {TweenProperty::ScaleX, Easing::EaseInOut, 1, 3, 24, 1 + 2 * 0.92},  // t 0.8: 1 - 2(1-t)^2
      {TweenProperty::ScaleY, Easing::EaseInOut, 1, 3, 30, 3},
      {TweenProperty::Rotation, Easing::Linear, 0, 90, 10, 30},
  };
  for (const auto& c : cases) {
    // The tween is given no start value and takes the current one, so it is set first. Y from 100
    // to -200 is at 100 - 300 * 20/30 = -100 after 20 ticks.
    setTweenValue(box, c.property, c.from);
    Tween tween(stage, box, c.property, c.to, 1.0, c.easing);
    tick(c.ticks);
    EXPECT_NEAR(tweenValue(box, c.property), c.expected, 1e-9)
        << "property " << static_cast<int>(c.property) << " after " << c.ticks << " ticks";
  }
}

TEST_F(TweenTest, EndsAtTheTargetAndCompletesOnce) {
  int completed = 0;
  Tween tween(stage, box, TweenProperty::X, 10, 50, 0.5, Easing::EaseInOut, [&] { ++completed; });
  EXPECT_EQ(box.x, 10) << "an explicit start value is set at once";
  tick(14);
  EXPECT_TRUE(tween.running());
  EXPECT_EQ(completed, 0);
  tick(1);
  EXPECT_EQ(box.x, 50);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tween.running());
  tick(30);
  EXPECT_EQ(box.x, 50);
  EXPECT_EQ(completed, 1);

  // Without a start value, 7 is the target and 0 the duration. The handler has run by the time the
  // constructor returns, with no tick needed.
  Tween instant(stage, box, TweenProperty::Y, 7, 0, Easing::Linear, [&] { ++completed; });
  EXPECT_EQ(box.y, 7) << "no duration: the end value at once";
  EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, NewTweenOfTheSamePropertyReplacesTheOldFromTheCurrentValue) {
  bool firstCompleted = false;
  Tween first(stage, box, TweenProperty::X, 300, 1.0, Easing::Linear, [&] { firstCompleted = true; });
  Tween other(stage, box, TweenProperty::Y, 30, 1.0, Easing::Linear);
  tick(15);
  ASSERT_DOUBLE_EQ(box.x, 150);
  // Half a second is 15 ticks, so x falls by 150 / 15 = 10 a tick. The replaced tween stops
  // without calling its handler.
  Tween second(stage, box, TweenProperty::X, 0, 0.5, Easing::Linear);
  EXPECT_FALSE(first.running());
  tick(1);
  EXPECT_DOUBLE_EQ(box.x, 140) << "from 150 to 0 in 15 ticks";
  tick(14);
  EXPECT_DOUBLE_EQ(box.x, 0);
  EXPECT_FALSE(firstCompleted);
  EXPECT_DOUBLE_EQ(box.y, 30) << "another property runs on undisturbed";
}

TEST_F(TweenTest, StopsWithItsHandleTheFrameRateOrItsGraphic) {
  {
    Tween scoped(stage, box, TweenProperty::X, 300, 1.0, Easing::Linear);
    tick(3);
  }
  tick(10);
  EXPECT_DOUBLE_EQ(box.x, 30) << "a destroyed handle ends the animation where it was";

  Tween paused(stage, box, TweenProperty::X, 0, 1.0, Easing::Linear);
  // Progress counts stage ticks, not clock time: the clock moves on here, yet the tween still
  // needs its full 30 ticks afterwards.
  stage.frameRate = 0;
  tick(10);
  EXPECT_DOUBLE_EQ(box.x, 30) << "no ticks in the background";
  stage.frameRate = 30;
  tick(30);
  EXPECT_DOUBLE_EQ(box.x, 0);

  bool completed = false;
  auto doomed = std::make_unique<Graphic>();
  Tween orphan(stage, *doomed, TweenProperty::Alpha, 0, 1.0, Easing::Linear, [&] { completed = true; });
  tick(2);
  // The handle outlives its graphic, so the tween has to end by itself, without completing.
  doomed.reset();
  tick(40);
  EXPECT_FALSE(orphan.running());
  EXPECT_FALSE(completed);
  // A new graphic may take the old one's address; the old tween must not touch it.
  Graphic& fresh = stage.addChild(std::make_unique<Graphic>());
  Tween again(stage, fresh, TweenProperty::Alpha, 0.5, 1.0, Easing::Linear);
  tick(30);
  EXPECT_DOUBLE_EQ(fresh.alpha, 0.5);
}

TEST_F(TweenTest, CompletionHandlerMayReplaceOrDropItsOwnTween) {
  std::optional<Tween> slide;
  int legs = 0;
  // Each leg lasts 3 ticks. The handler runs from the tween it replaces or destroys: leg 1 sends x
  // back to 0, leg 2 to 100, and leg 3 drops the handle.
  std::function<void()> back = [&] {
    ++legs;
    if (legs < 3)
      slide.emplace(stage, box, TweenProperty::X, legs % 2 ? 0.0 : 100.0, 0.1, Easing::Linear, back);
    else
      slide.reset();
  };
  slide.emplace(stage, box, TweenProperty::X, 100, 0.1, Easing::Linear, back);
  tick(3);
  EXPECT_DOUBLE_EQ(box.x, 100);
  tick(3);
  EXPECT_DOUBLE_EQ(box.x, 0);
  tick(3);
  EXPECT_DOUBLE_EQ(box.x, 100);
  EXPECT_EQ(legs, 3);
  EXPECT_FALSE(slide.has_value());
}

TEST_F(TweenTest, TimerFiresEveryPeriodOfTheClock) {
  int fired = 0;
  Timer timer(stage, platform, 1000, [&] { ++fired; });
  tick(29);
  EXPECT_EQ(fired, 0);
  tick(1);
  EXPECT_EQ(fired, 1) << "1000 ms is 30 headless ticks";
  tick(60);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(timer.count(), 3);

  // In the background no ticks run; afterwards one call, then the rhythm again.
  stage.frameRate = 0;
  tick(300);
  stage.frameRate = 30;
  tick(1);
  EXPECT_EQ(fired, 4) << "no burst of calls after a pause";
  // The late call at tick 391 restarts the period, so the next comes at 421 and not at 420, where
  // the old rhythm would put it.
  tick(29);
  EXPECT_EQ(fired, 4);
  tick(1);
  EXPECT_EQ(fired, 5);

  timer.stop();
  EXPECT_FALSE(timer.running());
  tick(100);
  EXPECT_EQ(fired, 5);

  int everyTick = 0;
  Timer fast(stage, platform, 0, [&] { ++everyTick; });
  tick(5);
  EXPECT_EQ(everyTick, 5) << "a zero period fires once per tick";
}

TEST_F(TweenTest, TimerHandlerMayDestroyItsTimer) {
  // An empty timer comes first so that the handler can capture its owner; the running one is then
  // assigned into it.
  auto timer = std::make_unique<Timer>();
  int fired = 0;
  *timer = Timer(stage, platform, 100, [&] {
    ++fired;
    timer.reset();
  });
  // Ten ticks are about 333 ms, long enough for further calls if the destroyed timer still ran.
  tick(10);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timer, nullptr);
}

}  // namespace
