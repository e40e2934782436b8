// The HUD and the level clock: the life, level and time texts, the time
// format, the praise that rests hidden, and the pause that adds no time.
#include <gtest/gtest.h>

#include "code/Car.h"
#include "code/LevelRun.h"
#include "code/ViewportScroll.h"
#include "fixtures/LevelRun.h"

namespace {

using levelrun::LevelGame;

TEST(RaceTime, MinutesSecondsAndCutHundredths) {
  const std::pair<double, const char*> cases[] = {
      {0, "00:00:00"},   {5996, "00:05:99"}, {59996, "00:59:99"},   {60000, "01:00:00"},    {61234, "01:01:23"},
      {999, "00:00:99"}, {10, "00:00:01"},   {3600000, "60:00:00"}, {6039990, "100:39:99"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(Main::raceTime(ms), text) << ms << " ms";
}

ts::Graphic& hudText(LevelGame& g, const char* name) {
  return *g.main.run->interfata->find(std::string("topinfo/") + name);
}

TEST(Hud, LifeLevelAndTimeTexts) {
  LevelGame g(3);
  g.tick(30);  // one second of driving
  EXPECT_EQ(hudText(g, "life").text(), "Life: 40");
  EXPECT_EQ(hudText(g, "level").text(), "3");
  EXPECT_EQ(hudText(g, "time").text(), "Time: 00:01:00");

  // Rounded half up; below -0.5 the last life shown stays (the loss follows).
  const std::pair<double, const char*> lives[] = {
      {12, "Life: 12"}, {-5, "Life: 12"}, {-0.3, "Life: 0"}, {0.5, "Life: 1"}, {-0.5, "Life: 0"}, {-0.51, "Life: 0"},
  };
  for (const auto& [life, text] : lives) {
    g.main.run->life = life;
    g.main.run->updateInterface();
    EXPECT_EQ(hudText(g, "life").text(), text) << "life " << life;
  }
}

TEST(Hud, PraiseShowsWhileItPlaysAndRestsHidden) {
  LevelGame g(1);
  ts::Graphic* praise = g.main.run->interfata->child("loctext");
  ts::Graphic* inside = praise->child("interior");
  g.tick();
  EXPECT_FALSE(inside->visible);
  praise->play();
  g.tick();
  EXPECT_TRUE(inside->visible);
  g.tick(praise->totalFrames() - 1);  // back round to the first frame, where it stops
  EXPECT_EQ(praise->currentFrame(), 1);
  EXPECT_FALSE(praise->isPlaying());
  EXPECT_FALSE(inside->visible);
}

void tapOn(LevelGame& g, ts::Graphic* target) {
  ASSERT_NE(target, nullptr);
  ts::Rect r = target->getBounds(nullptr);
  g.game.stage.tap(r.x + r.width / 2, r.y + r.height / 2);
}

TEST(Pause, AddsNoTimeAndFreezesTheLevel) {
  LevelGame g(1);
  g.tick(30);
  tapOn(g, g.main.run->interfata->find("topBtns/pauseBtn"));
  ASSERT_TRUE(g.main.pauseGame);
  ASSERT_NE(g.main.child("PauseScreen"), nullptr);
  const double bodyX = g.car().bodyB->GetPosition().x;
  g.main.keyboard.hold(ControlAction::Up, true);
  g.tick(300);
  EXPECT_EQ(g.main.run->gameTime, 1000);
  EXPECT_EQ(g.car().bodyB->GetPosition().x, bodyX);

  // Buttons beneath the pause screen do not act.
  tapOn(g, g.main.run->interfata->find("topBtns/reset"));
  EXPECT_TRUE(g.main.pauseGame);

  tapOn(g, g.main.find("PauseScreen/resumeb"));
  EXPECT_FALSE(g.main.pauseGame);
  EXPECT_EQ(g.main.child("PauseScreen"), nullptr);
  EXPECT_EQ(g.game.stage.frameRate, 30);
  g.tick(30);
  EXPECT_EQ(g.main.run->gameTime, 2000);
}

TEST(HudReset, GivesAFreshLevel) {
  LevelGame g(2);
  g.tick(45);
  g.main.run->life = 7;
  g.main.run->parkingNumber = 2;
  g.main.run->poateIesi = true;
  g.main.directionPedal = false;
  tapOn(g, g.main.run->interfata->find("topBtns/reset"));
  // The level restarts in a run of its own; what the player sees of it is
  // the level's start: full life, bay 1 the goal, the clock from 0.
  EXPECT_EQ(g.main.run->life, 40);
  EXPECT_EQ(g.main.run->parkingNumber, 1);
  EXPECT_FALSE(g.main.run->poateIesi);
  EXPECT_EQ(g.main.run->gameTime, 0);
  EXPECT_TRUE(g.main.directionPedal);
  ASSERT_NE(g.main.run->levelGraphics, nullptr);
  EXPECT_EQ(g.main.run->levelGraphics->className(), "Level2");
  EXPECT_TRUE(g.main.run->levelGraphics->child("parcare1")->visible);
  EXPECT_FALSE(g.main.run->levelGraphics->child("parcare2")->visible);
  g.tick(30);
  EXPECT_EQ(g.main.run->gameTime, 1000);
  EXPECT_EQ(hudText(g, "life").text(), "Life: 40");
  EXPECT_EQ(hudText(g, "time").text(), "Time: 00:01:00");
  EXPECT_EQ(g.main.run->interfata->find("goalinfo/goal")->text(), "Bay 1 of 2");
}

}  // namespace

namespace {

// The HUD names the next goal: each bay in turn, then the way out.
TEST(Hud, GoalFollowsTheStages) {
  LevelGame g(1);
  ts::Graphic* goal = g.main.run->interfata->find("goalinfo/goal");
  ASSERT_NE(goal, nullptr);
  for (const char* text : {"Bay 1 of 2", "Bay 2 of 2", "Exit"}) {
    g.tick();
    EXPECT_EQ(goal->text(), text) << "stage " << g.main.run->parkingNumber;
    g.main.run->advanceStage();
  }
  EXPECT_EQ(LevelRun::goalText(1, 3), "Bay 1 of 3");
  EXPECT_EQ(LevelRun::goalText(4, 3), "Exit");
}

// A hit flashes the life figure and shakes the level for less than 0.3 s; the
// shake is the drawing's alone: between updates the container stands where
// the camera's scrolls put it, plus the shake, and it is back there after.
TEST(CrashFeedback, AHitFlashesTheLifeAndShakesTheLevelBriefly) {
  LevelGame g(1);
  g.tick(5);
  ts::Graphic& life = hudText(g, "life");
  ts::Graphic& container = *g.main.run->levelContainer;
  ts::Point camera{container.x, container.y};
  ts::Subscription scrolls = g.main.run->viewport->scrolled.connect([&](const ViewportScroll& e) {
    camera.x += e.x;
    camera.y += e.y;
  });
  auto expectOnCamera = [&] {
    EXPECT_DOUBLE_EQ(container.x, camera.x + g.main.run->shake.x);
    EXPECT_DOUBLE_EQ(container.y, camera.y + g.main.run->shake.y);
  };
  EXPECT_FALSE(g.main.run->crashFeedbackActive());
  EXPECT_TRUE(life.visible);

  // Nose first into the top wall.
  g.car().place(b2Vec2(10, 2.6f), 0);
  g.car().bodyB->SetLinearVelocity(b2Vec2(0, -6));
  const double before = g.main.run->life;
  int ticks = 0;
  while (g.main.run->life == before && ticks < 30) {
    g.tick();
    ++ticks;
    expectOnCamera();
  }
  ASSERT_LT(g.main.run->life, before) << "no hit";
  bool hidden = false, shaken = false;
  std::int64_t longest = 0;
  for (int t = 0; g.main.run->crashFeedbackActive(); ++t) {
    ASSERT_LT(t, 60) << "the feedback does not end";
    hidden = hidden || !life.visible;
    shaken = shaken || g.main.run->shake.x != 0 || g.main.run->shake.y != 0;
    EXPECT_LE(std::abs(g.main.run->shake.x), 3 * g.main.rescaleRatio);
    EXPECT_LE(std::abs(g.main.run->shake.y), 3 * g.main.rescaleRatio);
    longest = std::max(longest, g.game.platform.millis() - g.main.run->crashAt);
    g.tick();
    expectOnCamera();
  }
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shaken);
  EXPECT_LT(longest, 300) << "ms from the last hit";
  EXPECT_TRUE(life.visible);
  EXPECT_EQ(g.main.run->shake.x, 0);
  EXPECT_EQ(g.main.run->shake.y, 0);
  expectOnCamera();
}

}  // namespace
