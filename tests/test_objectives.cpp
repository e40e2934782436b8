// Objectives: when the car counts as parked, the stages bay 1 -> bay 2 ->
// finish, the finish line, and the one result screen a level ends with, with
// what it records and saves.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "code/Car.h"
#include "code/LevelRun.h"
#include "fixtures/LevelRun.h"
#include "platform/Random.h"
#include "platform/TextCatalog.h"

namespace {

using levelrun::LevelGame;

// Puts the car at rest at level pixels (x, y), heading `degrees`.
void placeCar(LevelGame& g, double x, double y, double degrees) {
  // Thirty level pixels make one metre, so x = 300 becomes 10 m. The heading is turned from
  // degrees into radians.
  g.car().place(b2Vec2(static_cast<float>(x / 30), static_cast<float>(y / 30)), degrees * M_PI / 180);
}

// The result is a reference, so n must be a bay that the level has.
ts::Graphic& bay(LevelGame& g, int n) {
  return *g.main.run->levelGraphics->child("parcare" + std::to_string(n));
}

// The car standing on the finish line of the running level.
void placeOnFinish(LevelGame& g) {
  ts::Graphic* line = g.main.run->levelGraphics->find("sageti3/finishline");
  // A fatal assertion only leaves this helper; the calling test carries on with the car where it
  // was.
  ASSERT_NE(line, nullptr);
  ts::Rect r = line->getBounds(nullptr);
  // The bounds are taken in stage coordinates, while placeCar expects level pixels, so the centre
  // of the line is converted through the level container.
  ts::Point p = g.main.run->levelContainer->globalToLocal({r.x + r.width / 2, r.y + r.height / 2});
  placeCar(g, p.x, p.y, 0);
}

// Jumps over both bays by setting the state that parking in bay 2 leaves behind: stage 3, the exit
// open and the finish arrows shown.
void enterFinishStage(Main& m) {
  m.run->parkingNumber = 3;
  m.run->poateIesi = true;
  m.run->changeVisibleThings(3);
}

// The result screens on Main.
std::vector<std::string> resultScreens(const Main& m) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m.numChildren(); ++i) {
    const std::string& n = m.childAt(i)->name;
    // Every match is kept, so comparing the whole list catches a missing screen, a wrong one and
    // two at once.
    if (n == "Win" || n == "Lost" || n == "Congratulations") names.push_back(n);
  }
  return names;
}

// One row of the parking table: how the car differs from a perfect stop in the bay, and whether it
// still counts as parked.
struct ParkCase {
  const char* what;
  double bayDeg, carDeg;
  double dx, dy;  // car minus bay, level pixels
  double vx, vy;  // hull velocity, m/s
  bool parked;
};

TEST(CheckParking, SpeedPositionAndHeadingTolerances) {
  // The limits are strict and apply to each axis by itself. A slide of 0.09 on both axes passes
  // although its length is about 0.127, and 9.9 px on both passes although the car is 14 px away.
  // Headings must differ by less than 5 degrees the short way round: 178 and -179 are 357 apart as
  // numbers but only 3 as angles.
  const ParkCase cases[] = {
      {"at rest, centred, aligned", 0, 0, 0, 0, 0, 0, true},
      {"sliding left fast", 0, 0, 0, 0, -3, 0, false},
      {"sliding up fast", 0, 0, 0, 0, 0, -3, false},
      {"sliding left and up slowly", 0, 0, 0, 0, -0.09, -0.09, true},
      {"0.1 m/s to the right", 0, 0, 0, 0, 0.1, 0, false},
      {"0.1 m/s up", 0, 0, 0, 0, 0, -0.1, false},
      {"9.9 px right", 0, 0, 9.9, 0, 0, 0, true},
      {"10 px right", 0, 0, 10, 0, 0, 0, false},
      {"10 px up", 0, 0, 0, -10, 0, 0, false},
      {"9.9 px up and left", 0, 0, -9.9, -9.9, 0, 0, true},
      {"178 vs -179: 3 deg across the seam", 178, -179, 0, 0, 0, 0, true},
      {"-172 vs 176: 12 deg across the seam", -172, 176, 0, 0, 0, 0, false},
      {"-170 vs 179: 11 deg across the seam", -170, 179, 0, 0, 0, 0, false},
      {"-178 vs 178: 4 deg across the seam", -178, 178, 0, 0, 0, 0, true},
      {"10 vs 16", 10, 16, 0, 0, 0, 0, false},
      {"10 vs 14.9", 10, 14.9, 0, 0, 0, 0, true},
      {"exactly 5 apart", 90, 85, 0, 0, 0, 0, false},
      {"175 vs 179", 175, 179, 0, 0, 0, 0, true},
      {"reversed into the bay", 0, 180, 0, 0, 0, 0, false},
  };
  // One game serves all rows, so each row has to set the bay's rotation and the car's position,
  // heading and speed again.
  LevelGame g(1);
  for (const ParkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ts::Graphic& b = bay(g, 1);
    b.setRotation(c.bayDeg);
    placeCar(g, b.x, b.y, 0);
    // The position and heading are set on the car's graphic, which checkParking compares with the
    // bay, while the speed is set on the hull body. No tick runs in between, so exact limits such
    // as 5 degrees are not disturbed by the physics.
    g.main.run->playerCar->x = b.x + c.dx;
    g.main.run->playerCar->y = b.y + c.dy;
    g.main.run->playerCar->setRotation(c.carDeg);
    g.car().bodyB->SetLinearVelocity(b2Vec2(static_cast<float>(c.vx), static_cast<float>(c.vy)));
    EXPECT_EQ(g.main.run->checkParking(1), c.parked);
  }
}

TEST(CheckParking, ParkedStopsTheCarAndShowsADrawnPraise) {
  LevelGame g(1);
  ts::Graphic& b = bay(g, 1);
  placeCar(g, b.x, b.y, b.rotation());
  g.car().bodyB->SetLinearVelocity(b2Vec2(-2, -2));  // sliding up-left: the old rule let it through
  EXPECT_FALSE(g.main.run->checkParking(1));
  g.car().bodyB->SetLinearVelocity(b2Vec2(0.05f, -0.05f));
  // Moving wheels do not prevent parking, as only the hull's speed is tested, but they must be
  // stopped along with it.
  g.car().rightWheel->SetLinearVelocity(b2Vec2(1, 1));
  g.car().leftWheel->SetAngularVelocity(2);

  // Draws the number first, then seeds again, so that checkParking draws the same one. This holds
  // only while its first draw is from the same range.
  ts::Random::seed(7);
  const int drawn = Main::randomNumber(1, 21);
  ts::Random::seed(7);
  ASSERT_TRUE(g.main.run->checkParking(1));
  EXPECT_EQ(g.car().bodyB->GetLinearVelocity(), b2Vec2(0, 0));
  EXPECT_EQ(g.car().rightWheel->GetLinearVelocity(), b2Vec2(0, 0));
  EXPECT_EQ(g.car().leftWheel->GetAngularVelocity(), 0);
  ts::Graphic* praise = g.main.run->interfata->child("loctext");
  EXPECT_TRUE(praise->isPlaying());
  EXPECT_EQ(praise->find("interior/instructiuni")->text(),
            ts::tr(LevelRun::textArray[static_cast<std::size_t>(drawn)]));
}

TEST(CheckParking, NoMarkerNoParking) {
  LevelGame g(1);
  placeCar(g, 0, 0, 0);
  // With the car at 0, 0, a missing marker mistaken for one at the origin would count as parked.
  g.main.run->playerCar->x = g.main.run->playerCar->y = 0;
  EXPECT_FALSE(g.main.run->checkParking(3));  // the finish stage has no bay
  g.main.run->levelGraphics->removeChild(bay(g, 1));
  EXPECT_FALSE(g.main.run->checkParking(1));
}

// The stages run bay 1 -> bay 2 -> finish; each bay releases every input and
// shows the next stage only.
TEST(Stages, BaysInOrderThenTheFinishWins) {
  LevelGame g(1);
  Main& m = g.main;
  auto shown = [&](const char* name) { return m.run->levelGraphics->child(name)->visible; };
  EXPECT_TRUE(shown("parcare1") && shown("sageti1"));
  EXPECT_FALSE(shown("parcare2") || shown("sageti2") || shown("sageti3"));

  // Bay 2 first does nothing: only the active bay counts.
  placeCar(g, bay(g, 2).x, bay(g, 2).y, bay(g, 2).rotation());
  // The stages advance inside a tick; placing the car alone changes nothing.
  g.tick();
  EXPECT_EQ(m.run->parkingNumber, 1);

  placeCar(g, bay(g, 1).x, bay(g, 1).y, bay(g, 1).rotation());
  m.keyboard.hold(ControlAction::Up, true);
  m.keyboard.hold(ControlAction::HandBrake, true);
  g.tick();
  EXPECT_EQ(m.run->parkingNumber, 2);
  // Both the flags on Main and the keyboard's own held keys have to be cleared, so the two are
  // checked separately.
  EXPECT_FALSE(g.main.isUp || g.main.spacePress);
  EXPECT_EQ(m.keyboard.controls(), Controls{}) << "a bay lets the held keys go";
  EXPECT_FALSE(shown("parcare1") || shown("sageti1"));
  EXPECT_TRUE(shown("parcare2") && shown("sageti2"));
  // The exit stays closed after the first bay and opens only with the second.
  EXPECT_FALSE(m.run->poateIesi);

  placeCar(g, bay(g, 2).x, bay(g, 2).y, bay(g, 2).rotation());
  m.keyboard.hold(ControlAction::Down, true);
  g.tick();
  EXPECT_EQ(m.run->parkingNumber, 3);
  EXPECT_TRUE(m.run->poateIesi);
  EXPECT_FALSE(g.main.isDown);
  EXPECT_TRUE(shown("sageti3"));
  EXPECT_FALSE(shown("parcare2") || shown("sageti2"));

  placeOnFinish(g);
  g.tick();
  EXPECT_EQ(resultScreens(m), std::vector<std::string>{"Win"});
  EXPECT_EQ(m.run->levelContainer, nullptr);  // torn down
  EXPECT_FALSE(m.run->canShowResults);
  // The running time outlives the level's teardown, so the label can be checked against it.
  EXPECT_EQ(m.child("Win")->child("time")->text(), "Time: " + Main::raceTime(m.run->gameTime));
  EXPECT_EQ(g.main.selectableLevel, 2);
}

TEST(Stages, FinishLineCountsOnlyOnceTheBaysAreDone) {
  LevelGame g(1);
  placeOnFinish(g);
  g.tick(3);
  EXPECT_TRUE(resultScreens(g.main).empty());
  // Still at its starting value: three ticks on the line in stage 1 have not begun the end of the
  // level.
  EXPECT_EQ(g.main.run->timeBeforEndScreen, 1);
}

TEST(LevelEnd, LossAndFinishInOneFrameShowOneScreen) {
  LevelGame g(1);
  enterFinishStage(g.main);
  placeOnFinish(g);
  // Both endings are now due in the same tick, and the loss takes precedence: no win screen
  // appears and no level is unlocked.
  g.main.run->life = 0;
  g.tick();
  EXPECT_EQ(resultScreens(g.main), std::vector<std::string>{"Lost"});
  EXPECT_EQ(g.main.selectableLevel, 1);
  // Further ticks must not add a second screen on top of the first.
  g.tick(5);
  EXPECT_EQ(resultScreens(g.main), std::vector<std::string>{"Lost"});
}

// A life between 0 and 0.5 still wins, although the HUD showed 0.
TEST(LevelEnd, FinishWithAlmostNoLifeWins) {
  LevelGame g(1);
  enterFinishStage(g.main);
  placeOnFinish(g);
  g.main.run->life = 0.3;
  g.tick();
  EXPECT_EQ(resultScreens(g.main), std::vector<std::string>{"Win"});
}

TEST(LevelEnd, LastLevelCongratulatesRecordsNothingAndSaves) {
  LevelGame g(20);
  // Level and car are already at their highest, so the win must leave the level at 20 rather than
  // unlock a 21st.
  g.main.selectableLevel = 20;
  g.main.selectableCar = 4;
  auto& store = dynamic_cast<ts::MemoryKeyValueStore&>(g.main.store());
  // Starting the game may already have saved, so only the difference from this count is
  // meaningful.
  const int commitsBefore = store.commits;
  enterFinishStage(g.main);
  placeOnFinish(g);
  g.tick();
  EXPECT_EQ(resultScreens(g.main), std::vector<std::string>{"Congratulations"});
  EXPECT_EQ(g.main.selectableLevel, 20);
  EXPECT_EQ(g.main.currentLevel, 20);
  EXPECT_FALSE(g.main.goToGarage);
  EXPECT_EQ(store.commits, commitsBefore + 1);
  EXPECT_EQ(g.main.child("Congratulations")->child("time")->text(), "Time: " + Main::raceTime(g.main.run->gameTime));
}

TEST(LevelEnd, LossRecordsAndSavesNothing) {
  LevelGame g(2);
  g.main.selectableLevel = 2;
  auto& store = dynamic_cast<ts::MemoryKeyValueStore&>(g.main.store());
  const int commitsBefore = store.commits;
  g.main.run->life = -3;
  g.tick();
  EXPECT_EQ(resultScreens(g.main), std::vector<std::string>{"Lost"});
  EXPECT_EQ(store.commits, commitsBefore);
  EXPECT_EQ(g.main.selectableLevel, 2);
}

// Taps the centre of a graphic on screen, as a finger would.
void tapOn(LevelGame& g, ts::Graphic* target) {
  ASSERT_NE(target, nullptr);
  // The tap goes to the centre of the bounds in stage coordinates and passes through the stage, so
  // a covered or hidden button would not react.
  ts::Rect r = target->getBounds(nullptr);
  g.game.stage.tap(r.x + r.width / 2, r.y + r.height / 2);
}

// Ends the level in a single tick. The life decides how: the default 40 wins, while 0 or less
// loses even on the finish line.
void finish(LevelGame& g, double life = 40) {
  enterFinishStage(g.main);
  placeOnFinish(g);
  g.main.run->life = life;
  g.tick();
}

TEST(ResultButtons, NextLevelSavesAndLeadsToTheGarageWhenACarWasUnlocked) {
  LevelGame g(2);  // winning level 2 unlocks car 2
  g.main.selectableLevel = 2;
  finish(g);
  EXPECT_TRUE(g.main.goToGarage);
  // The new car is chosen by the win itself, before any button is tapped.
  EXPECT_EQ(g.main.currentCar, 2);
  tapOn(g, g.main.find("Win/nextLevel"));
  EXPECT_TRUE(resultScreens(g.main).empty());
  EXPECT_EQ(g.main.currentLevel, 3);
  // The flag is used up by the tap, so the next win does not lead to the garage because of this
  // one.
  EXPECT_FALSE(g.main.goToGarage);
  EXPECT_EQ(g.main.run->levelGraphics, nullptr);
  ASSERT_NE(g.main.garageScreen.get(), nullptr);
  const auto& saved = dynamic_cast<ts::MemoryKeyValueStore&>(g.main.store()).committed;
  // Saved numbers take four bytes with the highest first, so level 3 is 0, 0, 0, 3.
  EXPECT_EQ(saved.at("currentLevel"), (ts::Bytes{0, 0, 0, 3}));
  EXPECT_EQ(saved.at("currentCar"), (ts::Bytes{0, 0, 0, 2}));
}

TEST(ResultButtons, NextLevelDrivesOnWhenNoCarWasUnlocked) {
  LevelGame g(3);
  g.main.selectableLevel = 3;
  // Car 2 counts as won already, so winning level 3 unlocks no car and the button goes straight to
  // level 4.
  g.main.selectableCar = 2;
  g.main.currentCar = 2;
  finish(g);
  EXPECT_FALSE(g.main.goToGarage);
  tapOn(g, g.main.find("Win/nextLevel"));
  EXPECT_EQ(g.main.currentLevel, 4);
  ASSERT_NE(g.main.run->levelGraphics, nullptr);
  EXPECT_EQ(g.main.run->levelGraphics->className(), "Level4");
  // The chosen car is carried over into the new level.
  EXPECT_EQ(g.car().TYPE, 2);
}

TEST(ResultButtons, RestartRetriesTheSameLevelAfresh) {
  LevelGame g(3);
  finish(g, -1);
  tapOn(g, g.main.find("Lost/restart"));
  EXPECT_TRUE(resultScreens(g.main).empty());
  ASSERT_NE(g.main.run->levelGraphics, nullptr);
  EXPECT_EQ(g.main.run->levelGraphics->className(), "Level3");
  // The lost run ended at -1, so 40 shows that the life was filled up again.
  EXPECT_EQ(g.main.run->life, 40);
  EXPECT_EQ(g.main.run->parkingNumber, 1);
  // The retry is a run of its own: the player sees the level's start.
  EXPECT_TRUE(g.main.run->levelGraphics->child("parcare1")->visible);
  EXPECT_FALSE(g.main.run->levelGraphics->child("sageti3")->visible);
  // The texts on the HUD are checked after a tick of the new run, which must not end at once
  // through anything left from the lost one.
  g.tick();
  EXPECT_EQ(g.main.run->interfata->find("topinfo/life")->text(), "Life: 40");
  EXPECT_EQ(g.main.run->interfata->find("goalinfo/goal")->text(), "Bay 1 of 2");
  EXPECT_TRUE(resultScreens(g.main).empty());
}

TEST(ResultButtons, PlayAgainLeadsToTheGarage) {
  LevelGame g(20);
  finish(g);
  tapOn(g, g.main.find("Congratulations/playAgain"));
  EXPECT_TRUE(resultScreens(g.main).empty());
  EXPECT_EQ(g.main.run->levelGraphics, nullptr);
  EXPECT_NE(g.main.garageScreen.get(), nullptr);
  // There is no level after 20, so the number stays as it is.
  EXPECT_EQ(g.main.currentLevel, 20);
}

}  // namespace
