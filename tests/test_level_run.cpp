// The level run: a level is built in the order the game needs, updated once
// per frame tick, frozen by the freeze flags, torn down completely (no frame
// handler of it runs again, not even later in the same tick, and the crash flag
// is clear), and started afresh by the restart button. The keyboard drives
// the control state only while a level runs.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "code/Car.h"
#include "code/Main.h"
#include "code/custom_contact_listener.h"
#include "fixtures/LevelRun.h"

namespace {

using levelrun::LevelGame;

// Fixture level 1: a 30 m x 20 m yard, the car's start marker at (300, 300)
// level pixels heading up, a long wall at x = 20 m (y 5 to 15 m), and seven
// wall boxes in all.
constexpr std::size_t LEVEL1_WALLS = 7;
constexpr std::size_t CAR_BODIES = 5;

std::vector<b2Body*> bodiesOf(const Car& car) {
  return {car.bodyB, car.rightWheel, car.rightRearWheel, car.leftRearWheel, car.leftWheel};
}

TEST(LevelRun, ALevelStartsWithItsWorldCarHudAndDashboardInOrder) {
  LevelGame g(0);  // nothing started yet
  g.main.keyboard.hold(ControlAction::Up, true);
  g.main.keyboard.hold(ControlAction::HandBrake, true);
  g.main.keyboard.hold(ControlAction::Left, true);
  g.main.isUp = g.main.spacePress = true;
  g.main.isLeft = true;
  g.main.steeringWheel = 0.4;
  g.main.directionPedal = false;
  g.main.pauseGame = true;
  // What the run before it ended with; the crash sound's latch is the game's,
  // not the level start's to clear.
  g.main.run->life = 3;
  g.main.run->hit = true;
  g.main.hitIsPlaying = true;
  g.main.currentLevel = 1;
  g.main.playGame(1);

  // Main: the level container (scaled), the HUD, the goal's hint and pointer,
  // the dashboard.
  ASSERT_EQ(g.main.numChildren(), 4u);
  ts::Graphic* container = g.main.childAt(0);
  EXPECT_EQ(container, g.main.run->levelContainer);
  EXPECT_DOUBLE_EQ(container->scaleX, g.main.rescaleRatio);
  EXPECT_DOUBLE_EQ(container->scaleY, g.main.rescaleRatio);
  EXPECT_EQ(g.main.childAt(1), g.main.run->interfata);
  EXPECT_EQ(g.main.childAt(1)->name, "Interfata");
  EXPECT_EQ(g.main.childAt(2)->name, "goalOverlay");
  EXPECT_EQ(g.main.childAt(3)->name, "ScreenControl");

  // The container: level art, four wheels, the hull on top.
  Car& car = g.car();
  ASSERT_EQ(container->numChildren(), 6u);
  EXPECT_EQ(container->childAt(0)->name, "graphics");
  EXPECT_EQ(container->childAt(0)->className(), "Level1");
  EXPECT_TRUE(container->childAt(0)->child("bg")->cacheAsBitmap);
  EXPECT_EQ(container->childAt(5), g.main.run->playerCar);
  EXPECT_EQ(g.main.run->playerCar, car.masinaGraphic);

  // The world: the car and the walls; the car on its start marker.
  ASSERT_NE(g.main.run->_world, nullptr);
  EXPECT_EQ(g.main.bodyCount(), CAR_BODIES + LEVEL1_WALLS);
  EXPECT_EQ(g.main.run->dinamicObjects, bodiesOf(car));
  EXPECT_NEAR(car.bodyB->GetPosition().x, 10, 1e-6);
  EXPECT_NEAR(car.bodyB->GetPosition().y, 10, 1e-6);
  EXPECT_EQ(car.bodyB->GetAngle(), 0);
  EXPECT_EQ(car.TYPE, g.main.currentCar);

  // The per-level state, set afresh.
  EXPECT_EQ(g.main.run->life, 40);
  EXPECT_FALSE(g.main.isUp || g.main.isDown || g.main.spacePress || g.main.isLeft || g.main.isRight);
  EXPECT_EQ(g.main.keyboard.controls(), Controls{}) << "the keys held before the start are let go";
  EXPECT_EQ(g.main.steeringWheel, 0);
  EXPECT_TRUE(g.main.directionPedal);
  EXPECT_FALSE(g.main.pauseGame);
  EXPECT_EQ(g.main.run->parkingNumber, 1);
  EXPECT_EQ(g.main.run->timeBeforEndScreen, 1);
  EXPECT_EQ(g.main.run->gameTime, 0);
  EXPECT_TRUE(g.main.run->canShowResults);
  EXPECT_FALSE(g.main.run->poateIesi);
  EXPECT_FALSE(g.main.run->hit) << "the level's own crash flag: no wall touched yet";
  EXPECT_TRUE(g.main.hitIsPlaying);

  // Subscribed: the level's frame alone (it calls the dashboard's step and
  // the car's drive step itself); the keyboard; the stage has the focus.
  EXPECT_EQ(g.game.stage.enterFrame.size(), 1u);
  EXPECT_GE(g.game.stage.keyDown.size(), 1u);
  EXPECT_TRUE(g.game.stage.focus);
}

TEST(LevelRun, EachUpdateStepsTheWorldOnceAndTheGraphicsFollowTheBodies) {
  LevelGame g;
  g.main.keyboard.hold(ControlAction::Up, true);
  g.main.keyboard.hold(ControlAction::Right, true);
  g.tick(20);
  Car& car = g.car();
  EXPECT_LT(car.bodyB->GetPosition().y, 10 - 0.2);  // forward is up the screen
  for (b2Body* b : g.main.run->dinamicObjects) {
    ts::Graphic* graphic = BodyIdentity::of(b)->graphic.get();
    EXPECT_DOUBLE_EQ(graphic->x, b->GetPosition().x * 30.0);
    EXPECT_DOUBLE_EQ(graphic->y, b->GetPosition().y * 30.0);
    EXPECT_NEAR(graphic->rotation(), ts::normalizeDegrees(static_cast<double>(b->GetAngle()) * 180 / M_PI), 1e-9);
  }
  // One step of 1/30 s per update: a body moving freely moves v / 30.
  g.main.keyboard.releaseAll();
  b2Body* loose = nullptr;
  for (b2Body* b = g.main.run->_world->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_staticBody) loose = b;  // any wall: it must not move
  const b2Vec2 wallAt = loose->GetPosition();
  const b2Vec2 before = car.bodyB->GetPosition();
  const b2Vec2 v = car.bodyB->GetLinearVelocity();
  g.tick();
  const b2Vec2 moved = car.bodyB->GetPosition() - before;
  // About v / 30 (damping and grip take a little): one step, not two.
  const double oneStep = v.Length() / 30;
  EXPECT_NEAR(moved.Length(), oneStep, 0.15 * oneStep);
  EXPECT_EQ(loose->GetPosition(), wallAt);
}

TEST(LevelRun, WhileFrozenNeitherTheCarNorTheWorldNorTheClockMoves) {
  for (bool GameState::*freeze : {&GameState::pauseGame, &GameState::exitScreenPop, &GameState::bigAdContainerOn}) {
    LevelGame g;
    g.main.keyboard.hold(ControlAction::Up, true);
    g.tick(10);
    g.main.*freeze = true;
    const b2Vec2 at = g.car().bodyB->GetPosition();
    const double clock = g.main.run->gameTime;
    const double engine = g.car().engineSpeed;
    g.main.keyboard.hold(ControlAction::Down, true);  // keys still reach the control state
    g.tick(15);
    EXPECT_EQ(g.car().bodyB->GetPosition(), at);
    EXPECT_EQ(g.main.run->gameTime, clock);
    EXPECT_EQ(g.car().engineSpeed, engine);
    g.main.*freeze = false;
    g.tick(2);
    EXPECT_EQ(g.car().engineSpeed, 42);  // the first update after it hands the keys over
    EXPECT_NE(g.car().bodyB->GetPosition(), at);
  }
}

// An update that ends the level (a loss here) runs only its last step after
// that: nothing of the level is left to step or to draw.
TEST(LevelRun, AnUpdateThatEndsTheLevelTouchesNothingOfItAfterwards) {
  LevelGame g;
  g.main.keyboard.hold(ControlAction::Up, true);
  g.tick(5);
  g.main.run->life = -2;
  g.main.adsExiste = true;
  g.tick();
  EXPECT_FALSE(g.main.adsExiste);  // the last step ran
  EXPECT_EQ(g.main.run->_world, nullptr);
  EXPECT_EQ(g.main.bodyCount(), 0u);
  EXPECT_TRUE(g.main.run->dinamicObjects.empty());
  EXPECT_EQ(g.main.run->masina, nullptr);
  EXPECT_EQ(g.main.run->levelContainer, nullptr);
  EXPECT_FALSE(g.main.run->canShowResults);
  EXPECT_EQ(g.main.run->life, -2);  // kept for the result screen
  // The result screen is all there is; later ticks drive nothing.
  EXPECT_EQ(g.main.child("Interfata"), nullptr);
  EXPECT_EQ(g.main.child("ScreenControl"), nullptr);
  EXPECT_EQ(g.game.stage.enterFrame.size(), 0u);
  g.tick(3);
  EXPECT_EQ(g.main.run->_world, nullptr);
}

TEST(LevelRun, ATearDownMidTickStopsTheLevelsHandlersLaterInThatTick) {
  levelrun::TestArt art;
  GameFixture game;
  levelrun::useFixtureLevels(*game.main);
  bool tearDown = false;
  // Runs before every handler of the level in each tick.
  auto first = game.stage.enterFrame.connect([&] {
    if (tearDown) game.main->resetLevel();
  });
  game.main->playGame(1);
  game.main->keyboard.hold(ControlAction::Up, true);
  game.tick(3);
  game.main->adsExiste = true;
  tearDown = true;
  game.tick();
  EXPECT_TRUE(game.main->adsExiste) << "the level update ran after the tear-down";
  EXPECT_EQ(game.stage.enterFrame.size(), 1u);  // only the test's own handler
  EXPECT_EQ(game.main->run->masina, nullptr);
}

TEST(LevelRun, ATearDownWhileTheHullTouchesAWallLeavesHitClear) {
  LevelGame g;
  // Facing the long wall at x = 20 m, 2.5 m short of it.
  ASSERT_EQ(g.main.scriptCar({"525", "300", "90"}), "");
  g.main.keyboard.hold(ControlAction::Up, true);
  for (int i = 0; i < 60 && !g.main.run->hit; ++i) g.tick();
  ASSERT_TRUE(g.main.run->hit);
  EXPECT_LT(g.main.run->life, 40);
  g.main.resetLevel();
  EXPECT_FALSE(g.main.run->hit);
}

TEST(LevelRun, TheRestartButtonGivesAFreshLevel) {
  LevelGame g;
  const std::size_t keyHandlers = g.game.stage.keyDown.size();
  g.main.keyboard.hold(ControlAction::Up, true);
  g.main.keyboard.hold(ControlAction::Left, true);
  g.tick(40);
  g.main.directionPedal = false;
  g.main.run->life = 12.5;
  g.tick(5);
  ASSERT_NE(g.car().bodyB->GetPosition(), b2Vec2(10, 10));

  ts::Graphic* reset = g.main.run->interfata->find("topBtns/reset");
  ASSERT_NE(reset, nullptr);
  const ts::Rect b = reset->getBounds(nullptr);
  ASSERT_EQ(g.game.stage.hitTarget(b.x + b.width / 2, b.y + b.height / 2), reset);
  g.game.stage.tap(b.x + b.width / 2, b.y + b.height / 2);

  Car& car = g.car();
  EXPECT_EQ(g.main.run->life, 40);
  EXPECT_TRUE(g.main.directionPedal);
  EXPECT_FALSE(g.main.isUp || g.main.isLeft);
  EXPECT_EQ(g.main.run->parkingNumber, 1);
  EXPECT_EQ(g.main.run->gameTime, 0);
  EXPECT_FALSE(g.main.pauseGame);
  EXPECT_EQ(g.main.bodyCount(), CAR_BODIES + LEVEL1_WALLS);
  for (b2Body* body : bodiesOf(car)) {
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(body->GetAngle(), 0);
  }
  EXPECT_NEAR(car.bodyB->GetPosition().x, 10, 1e-6);
  EXPECT_NEAR(car.bodyB->GetPosition().y, 10, 1e-6);
  // One set of handlers, not two.
  EXPECT_EQ(g.game.stage.enterFrame.size(), 1u);
  EXPECT_EQ(g.game.stage.keyDown.size(), keyHandlers);
  EXPECT_EQ(g.main.numChildren(), 4u);
}

TEST(LevelRun, TheArrowKeysAndSpaceDriveTheControlStateOnlyWhileALevelRuns) {
  LevelGame g;
  Main& m = g.main;
  struct Case {
    const char* key;
    ControlAction action;
    bool* input;
  } cases[] = {{"Up", ControlAction::Up, &m.isUp},
               {"Down", ControlAction::Down, &m.isDown},
               {"Left", ControlAction::Left, &m.isLeft},
               {"Right", ControlAction::Right, &m.isRight},
               {"Space", ControlAction::HandBrake, &m.spacePress}};
  auto anyInput = [&] { return g.main.isUp || g.main.isDown || m.isLeft || m.isRight || g.main.spacePress; };
  for (const Case& c : cases) {
    g.game.stage.pressKey(c.key);
    EXPECT_TRUE(m.keyboard.holds(c.action)) << c.key;
    g.tick();
    EXPECT_TRUE(*c.input) << c.key << ": the frame's merge shows the key";
    g.game.stage.pressKey("a");
    g.game.stage.releaseKey("Return");
    g.tick();
    EXPECT_TRUE(*c.input) << c.key << ": another key touched it";
    g.game.stage.releaseKey(c.key);
    EXPECT_EQ(m.keyboard.controls(), Controls{}) << c.key;
    g.tick();
    EXPECT_FALSE(anyInput()) << c.key;
  }
  // The gear and the touch wheel are not the keyboard's.
  g.main.directionPedal = false;
  g.main.steeringWheel = 0.25;
  m.resetKeys();
  EXPECT_FALSE(g.main.directionPedal);
  EXPECT_EQ(g.main.steeringWheel, 0.25);

  m.resetLevel();
  for (const Case& c : cases) g.game.stage.pressKey(c.key);
  EXPECT_EQ(m.keyboard.controls(), Controls{});
}

// The same inputs give the same drive, bit for bit.
TEST(LevelRun, TheSameInputsGiveTheSameFinalPose) {
  auto drive = [] {
    LevelGame g;
    struct Leg {
      int ticks;
      bool up, down, left, right, space;
      double wheel;
    } legs[] = {{25, true, false, false, false, false, 0},    {20, true, false, false, true, false, 0},
                {15, false, true, true, false, false, 0},     {10, true, false, false, false, true, 0.3},
                {40, true, false, false, false, false, -0.2}, {30, false, false, false, false, false, 0}};
    for (const Leg& l : legs) {
      g.main.keyboard.hold(ControlAction::Up, l.up);
      g.main.keyboard.hold(ControlAction::Down, l.down);
      g.main.keyboard.hold(ControlAction::Left, l.left);
      g.main.keyboard.hold(ControlAction::Right, l.right);
      g.main.keyboard.hold(ControlAction::HandBrake, l.space);
      g.main.steeringWheel = l.wheel;
      g.tick(l.ticks);
    }
    std::vector<float> pose;
    for (b2Body* b : bodiesOf(g.car())) {
      pose.insert(pose.end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle(), b->GetLinearVelocity().x,
                               b->GetLinearVelocity().y, b->GetAngularVelocity()});
    }
    pose.push_back(static_cast<float>(g.main.run->life));
    return pose;
  };
  const std::vector<float> a = drive(), b = drive();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_NE(a[0], 10.0f);  // it did drive
}

TEST(LevelRun, ScriptCommandsPlaceTheCarAndSetVariables) {
  LevelGame g;
  g.main.keyboard.hold(ControlAction::Up, true);
  g.tick(10);
  ASSERT_EQ(g.main.scriptCar({"450", "240", "-90"}), "");
  Car& car = g.car();
  EXPECT_NEAR(car.bodyB->GetPosition().x, 15, 1e-5);
  EXPECT_NEAR(car.bodyB->GetPosition().y, 8, 1e-5);
  for (b2Body* body : bodiesOf(car)) {
    EXPECT_NEAR(body->GetAngle(), -M_PI / 2, 1e-6);
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(body->GetAngularVelocity(), 0);
  }
  // The wheels sit where their joints hold them: the front ones ahead (-x now).
  EXPECT_NEAR(car.leftJoint->GetJointAngle(), 0, 1e-6);
  EXPECT_LT(car.leftWheel->GetPosition().x, 15 - 0.5);
  EXPECT_GT(car.leftRearWheel->GetPosition().x, 15 + 0.5);
  EXPECT_DOUBLE_EQ(g.main.run->playerCar->x, car.bodyB->GetPosition().x * 30.0);

  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"life", "-3.5"}, ""},
      {{"hit", "true"}, ""},
      {{"pauseGame", "1"}, ""},
      {{"currentLevel", "7"}, ""},
      {{"steeringWheel", "0.5"}, ""},
      {{"life", "abc"}, "set life takes a number"},
      {{"currentLevel", "21"}, "set currentLevel takes a whole number from 1 to 20"},
      {{"isUp", "yes"}, "set isUp takes true or false"},
      {{"nothing", "1"}, "set: unknown variable 'nothing'"},
      {{"life"}, "set NAME VALUE"},
  };
  for (const Case& c : cases) EXPECT_EQ(g.main.scriptSet(c.args), c.problem) << c.args[0];
  EXPECT_EQ(g.main.run->life, -3.5);
  EXPECT_TRUE(g.main.run->hit);
  EXPECT_TRUE(g.main.pauseGame);
  EXPECT_EQ(g.main.currentLevel, 7);
  EXPECT_EQ(g.main.steeringWheel, 0.5);
  EXPECT_EQ(g.main.scriptCar({"1", "2"}), "car X Y DEG (level pixels, degrees clockwise; each within 1e6)");

  const nlohmann::json d = g.main.dump();
  EXPECT_EQ(d["bodyCount"], CAR_BODIES + LEVEL1_WALLS);
  EXPECT_EQ(d["car"]["life"], -3.5);
  EXPECT_EQ(d["car"]["hit"], true);
  EXPECT_NEAR(d["car"]["hull"]["x"].get<double>(), 15, 1e-5);
  EXPECT_NEAR(d["car"]["leftRearWheel"]["angle"].get<double>(), -M_PI / 2, 1e-6);
  EXPECT_EQ(d["level"]["parkingNumber"], 1);
  EXPECT_EQ(d["level"]["levelGraphics"], "Level1");

  g.main.resetLevel();
  EXPECT_EQ(g.main.scriptCar({"1", "2", "3"}), "!car: no level is running");
  EXPECT_EQ(g.main.dump()["bodyCount"], 0);
  EXPECT_TRUE(g.main.dump()["car"]["hull"].is_null());
}

TEST(LevelRun, TheDebugLayerDrawsTheShapesOnTopAndFollowsTheBodies) {
  LevelGame g(0);
  g.main.debug = true;
  g.main.currentLevel = 1;
  g.main.playGame(1);
  ts::Graphic* container = g.main.run->levelContainer;
  ts::Graphic* layer = container->childAt(container->numChildren() - 1);
  ASSERT_EQ(layer->name, "debug");
  auto shown = [&] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < layer->numChildren(); ++i) n += layer->childAt(i)->visible ? 1 : 0;
    return n;
  };
  // Every fixture at least filled, plus outlines, joints and centres.
  const std::size_t first = shown();
  EXPECT_GT(first, 2 * (CAR_BODIES + LEVEL1_WALLS));
  std::vector<double> before;
  for (std::size_t i = 0; i < layer->numChildren(); ++i) before.push_back(layer->childAt(i)->y);
  g.main.keyboard.hold(ControlAction::Up, true);
  g.tick(10);
  EXPECT_EQ(shown(), first);
  bool moved = false;
  for (std::size_t i = 0; i < before.size(); ++i) moved |= layer->childAt(i)->y != before[i];
  EXPECT_TRUE(moved);
}

// --level N starts that level at once, with the game's own levels and art.
TEST(LevelRun, TheLevelOptionStartsALevelAtOnce) {
  AppOptions options;
  options.headless = true;
  options.seed = 3;
  options.level = 2;
  App app(options);
  Main& main = app.game();
  EXPECT_EQ(main.currentLevel, 2);
  ASSERT_NE(main.run->levelGraphics, nullptr);
  EXPECT_EQ(main.run->levelGraphics->className(), "Level2");
  EXPECT_EQ(main.bodyCount(), CAR_BODIES + main.levelStore.getLevel(2).size());
  ts::Graphic* start = main.run->levelGraphics->child("pozitieMasina");
  ASSERT_NE(start, nullptr);
  EXPECT_NEAR(main.run->masina->bodyB->GetPosition().x * 30, start->x, 1e-3);
  EXPECT_NEAR(main.run->masina->bodyB->GetPosition().y * 30, start->y, 1e-3);
  app.keyDown("Up");
  app.runTicks(20);
  EXPECT_GT((main.run->masina->bodyB->GetPosition() - b2Vec2(start->x / 30, start->y / 30)).Length(), 0.2);
}

}  // namespace
