// The HUD and the level clock: the life, level and time texts, the time
// format, the praise that rests hidden, and the pause that adds no time.
#include <gtest/gtest.h>

#include "code/Car.h"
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

ts::Graphic& hudText(const char* name) {
  return *Main::interfata->find(std::string("topinfo/") + name);
}

TEST(Hud, LifeLevelAndTimeTexts) {
  LevelGame g(3);
  g.tick(30);  // one second of driving
  EXPECT_EQ(hudText("life").text(), "Life: 40");
  EXPECT_EQ(hudText("level").text(), "3");
  EXPECT_EQ(hudText("time").text(), "Time: 00:01:00");

  // Rounded half up; below -0.5 the last life shown stays (the loss follows).
  const std::pair<double, const char*> lives[] = {
      {12, "Life: 12"}, {-5, "Life: 12"}, {-0.3, "Life: 0"}, {0.5, "Life: 1"}, {-0.5, "Life: 0"}, {-0.51, "Life: 0"},
  };
  for (const auto& [life, text] : lives) {
    Car::life = life;
    g.main.updateInterface();
    EXPECT_EQ(hudText("life").text(), text) << "life " << life;
  }
}

TEST(Hud, PraiseShowsWhileItPlaysAndRestsHidden) {
  LevelGame g(1);
  ts::Graphic* praise = Main::interfata->child("loctext");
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
  tapOn(g, Main::interfata->find("topBtns/pauseBtn"));
  ASSERT_TRUE(Main::pauseGame);
  ASSERT_NE(g.main.child("PauseScreen"), nullptr);
  const double bodyX = g.car().bodyB->GetPosition().x;
  Main::isUp = true;
  g.tick(300);
  EXPECT_EQ(g.main.gameTime, 1000);
  EXPECT_EQ(g.car().bodyB->GetPosition().x, bodyX);

  // Buttons beneath the pause screen do not act.
  tapOn(g, Main::interfata->find("topBtns/reset"));
  EXPECT_TRUE(Main::pauseGame);

  tapOn(g, g.main.find("PauseScreen/resumeb"));
  EXPECT_FALSE(Main::pauseGame);
  EXPECT_EQ(g.main.child("PauseScreen"), nullptr);
  EXPECT_EQ(g.game.stage.frameRate, 30);
  g.tick(30);
  EXPECT_EQ(g.main.gameTime, 2000);
}

TEST(HudReset, GivesAFreshLevel) {
  LevelGame g(2);
  g.tick(45);
  Car::life = 7;
  g.main.parkingNumber = 2;
  g.main.poateIesi = true;
  Main::directionPedal = false;
  tapOn(g, Main::interfata->find("topBtns/reset"));
  EXPECT_EQ(Car::life, 40);
  EXPECT_EQ(g.main.parkingNumber, 1);
  EXPECT_FALSE(g.main.poateIesi);
  EXPECT_EQ(g.main.gameTime, 0);
  EXPECT_TRUE(Main::directionPedal);
  ASSERT_NE(g.main.levelGraphics, nullptr);
  EXPECT_EQ(g.main.levelGraphics->className(), "Level2");
  g.tick(30);
  EXPECT_EQ(g.main.gameTime, 1000);
}

}  // namespace
