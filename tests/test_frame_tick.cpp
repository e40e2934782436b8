// The frame tick and subscriptions: handlers removed during a tick do not run
// later in it; handlers added during a tick first run in the next one.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Stage.h"

namespace {

TEST(FrameTick, HandlerRemovedByAnotherDoesNotRunLaterInTheTick) {
  ts::Stage stage;
  std::vector<int> ran;
  // Declared before the first handler so that its lambda can capture it; it is empty until the
  // second connect below. Handlers run in the order they were connected, so 1 runs while 2 is
  // still waiting in the same tick, and 2 never gets its turn.
  ts::Subscription second;
  auto first = stage.enterFrame.connect([&] {
    ran.push_back(1);
    second.reset();
  });
  second = stage.enterFrame.connect([&] { ran.push_back(2); });
  stage.tick();
  stage.tick();
  EXPECT_EQ(ran, (std::vector<int>{1, 1}));
}

TEST(FrameTick, HandlerAddedDuringATickRunsFromTheNext) {
  ts::Stage stage;
  int late = 0;
  ts::Subscription added;
  auto adder = stage.enterFrame.connect([&] {
    // The active() check keeps the second tick from connecting again: tick one adds the handler,
    // tick two finds it active and runs it once, so late goes from 0 to 1.
    if (!added.active()) added = stage.enterFrame.connect([&] { ++late; });
  });
  stage.tick();
  EXPECT_EQ(late, 0);
  stage.tick();
  EXPECT_EQ(late, 1);
}

TEST(FrameTick, HandlerMayRemoveItselfAndDestroyingTheSubscriptionUnsubscribes) {
  ts::Stage stage;
  int count = 0;
  ts::Subscription self;
  self = stage.enterFrame.connect([&] {
    ++count;
    self.reset();
  });
  {
    // The first tick adds 1 and 10; the closing brace then drops this subscription, so the second
    // tick adds nothing and the count stays 11.
    auto scoped = stage.enterFrame.connect([&] { count += 10; });
    stage.tick();
  }
  stage.tick();
  EXPECT_EQ(count, 11);
  EXPECT_TRUE(stage.enterFrame.empty());
}

TEST(FrameTick, FrameRateZeroStopsTicks) {
  ts::Stage stage;
  int count = 0;
  auto s = stage.enterFrame.connect([&] { ++count; });
  stage.frameRate = 0;
  stage.tick();
  stage.frameRate = 30;
  stage.tick();
  EXPECT_EQ(count, 1);
}

TEST(FrameTick, SubscriptionOutlivingItsSignalIsHarmless) {
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> heldByHandler = token;
  ts::Subscription s;
  {
    ts::Signal<> sig;
    s = sig.connect([token] { ++*token; });
    token.reset();
    EXPECT_FALSE(heldByHandler.expired());
  }
  // The handler and what it held went with its signal: the subscription
  // keeps none of it alive.
  EXPECT_TRUE(heldByHandler.expired());
  EXPECT_TRUE(s.active());
  // A signal made afterwards (its list most likely where the old one's was)
  // numbers its first handler as the old subscription's: resetting that
  // subscription must leave the new signal's handler in place.
  ts::Signal<> next;
  int ran = 0;
  auto kept = next.connect([&] { ++ran; });
  s.reset();  // touches nothing of the signal that went (the sanitizer build checks the memory)
  EXPECT_FALSE(s.active());
  next.emit();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(next.size(), 1u);
}

TEST(FrameTick, ASignalDestroyedByItsOwnHandlerEndsItsDispatch) {
  auto sig = std::make_unique<ts::Signal<>>();
  int ran = 0;
  auto first = sig->connect([&] {
    ++ran;
    // Destroys the signal while its emit() is still on the stack, so emit() may not touch the
    // signal once this handler returns.
    sig.reset();
  });
  auto second = sig->connect([&] { ++ran; });
  sig->emit();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(sig, nullptr);
  first.reset();  // the signal is gone: nothing to remove
  second.reset();
}

TEST(FrameTick, DisconnectAllLeavesOldSubscriptionsHarmlessToNewHandlers) {
  ts::Signal<int> sig;
  std::vector<int> seen;
  // Pushes the negated value, so a handler that survived disconnectAll() would show up as -7.
  auto old = sig.connect([&](int v) { seen.push_back(-v); });
  sig.disconnectAll();
  auto fresh = sig.connect([&](int v) { seen.push_back(v); });
  // Reset only after the new handler is connected: a stale subscription must not remove a handler
  // that came after it.
  old.reset();
  sig.emit(7);
  EXPECT_EQ(seen, (std::vector<int>{7}));
  EXPECT_EQ(sig.size(), 1u);
}

TEST(KeyEvents, StoppedPropagationSkipsLaterHandlers) {
  ts::Stage stage;
  std::vector<std::string> seen;
  auto a = stage.keyDown.connect([&](ts::KeyEvent& e) {
    seen.push_back("a" + e.key);
    if (e.key == "Back") {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  });
  auto b = stage.keyDown.connect([&](ts::KeyEvent& e) { seen.push_back("b" + e.key); });
  ts::KeyEvent back = stage.pressKey("Back");
  // A new event, so the stop asked for by "Back" does not carry over and both handlers run.
  stage.pressKey("Up");
  EXPECT_TRUE(back.defaultPrevented);
  EXPECT_EQ(seen, (std::vector<std::string>{"aBack", "aUp", "bUp"}));
}

TEST(Gestures, ADragSwipesInGestureModeAndTouchesOnlyInPointMode) {
  ts::Stage stage;
  std::vector<std::pair<int, int>> swipes;
  int touches = 0;
  auto s = stage.swipe.connect([&](int dx, int dy) { swipes.emplace_back(dx, dy); });
  auto t = stage.touchBegin.connect([&](const ts::TouchEvent&) { ++touches; });
  stage.touchMode = ts::TouchMode::Gestures;
  stage.pointerDown(1, 300, 100);
  // Moves by (-200, 10): the longer axis decides, giving (-1, 0). The next drag moves by (5, 200)
  // and gives (0, 1), down being positive.
  stage.pointerUp(1, 100, 110);
  stage.pointerDown(1, 100, 100);
  stage.pointerUp(1, 105, 300);
  stage.pointerDown(1, 100, 100);
  stage.pointerUp(1, 110, 100);  // too short: a tap
  EXPECT_EQ(swipes, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 1}}));
  EXPECT_EQ(touches, 0);
  stage.touchMode = ts::TouchMode::Points;
  stage.pointerDown(2, 1, 1);
  EXPECT_EQ(touches, 1);
}

}  // namespace
