// The touch dashboard: each control follows the one finger that pressed it,
// the wheel turns with a finger circling its pivot, comes back when let go,
// never reaches its limit and stands still under a finger on its pivot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code/ScriptRunner.h"
#include "support/GameFixture.h"
#include "widgets/ScreenControl.h"

namespace {

using nlohmann::json;

// Directions about the wheel's pivot at which arctan2 is exact, in screen
// pixels (y down, so 90 degrees points down: clockwise is positive).
struct Offset {
  double x, y;
};
const Offset EAST{60, 0}, SOUTH_EAST{60, 60}, SOUTH{0, 60};
// A full turn clockwise in 45-degree steps, starting east.
const Offset CLOCKWISE[8] = {{60, 0}, {60, 60}, {0, 60}, {-60, 60}, {-60, 0}, {-60, -60}, {0, -60}, {60, -60}};

class Dashboard : public ::testing::Test {
 protected:
  void SetUp() override {
    Main::removeAllChilds(*game.main);
    dash = dynamic_cast<ScreenControl*>(game.main->addStage("ScreenControl"));
    ASSERT_NE(dash, nullptr);
    for (const char* n : {"RotaryDial", "accPedal", "backPedal", "switchBtn"}) ASSERT_NE(dash->child(n), nullptr) << n;
    // As the level's frame does: the dashboard on Main steps, then the
    // controls are merged into Main's names.
    frame_ = game.stage.enterFrame.connect([this] {
      if (ScreenControl* onMain = game.main->dashboard()) onMain->step();
      game.main->takeControls();
    });
  }
  Controls mine() const { return dash->touchControls(); }

  ts::Graphic& part(const char* n) { return *dash->child(n); }
  ts::Point centre(const char* n) {
    ts::Rect b = part(n).getBounds(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  ts::Point nearPivot(Offset o) { return {dash->initx + o.x, dash->inity + o.y}; }
  void down(int id, ts::Point p) { game.stage.pointerDown(id, p.x, p.y); }
  void move(int id, ts::Point p) { game.stage.pointerMove(id, p.x, p.y); }
  void up(int id, ts::Point p) { game.stage.pointerUp(id, p.x, p.y); }
  void tap(ts::Point p) {
    down(9, p);
    up(9, p);
  }

  GameFixture game{1280, 720};
  ScreenControl* dash = nullptr;  // owned by Main
  ts::Subscription frame_;
};

// --- the art ------------------------------------------------------------------

// The dashboard as the screen factory makes it on a w x h screen, and how many
// of its pixels make 9 mm on a 6-inch phone of that shape.
struct ShapedDashboard {
  ShapedDashboard(int width, int height) : game(width, height), w(width), h(height) {
    Main::removeAllChilds(*game.main);
    dash = game.main->addStage("ScreenControl");
  }
  double nineMillimetres() const { return 9 * w / (6 * 25.4 * w / std::hypot(w, h)); }
  GameFixture game;
  int w, h;
  ts::Graphic* dash = nullptr;  // owned by Main
};

TEST(DashboardArt, ControlsAreThumbSizedApartAndLowAtTheEdgesAtSixteenAndTwentyOneByNine) {
  const char* names[] = {"RotaryDial", "switchBtn", "backPedal", "accPedal"};
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1680, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ShapedDashboard d(w, h);
    ASSERT_NE(d.dash, nullptr);
    const double nineMillimetres = d.nineMillimetres();
    std::vector<ts::Rect> boxes;
    for (const char* n : names) {
      ASSERT_NE(d.dash->child(n), nullptr) << n;
      ts::Rect b = d.dash->child(n)->getBounds(nullptr);
      EXPECT_GE(std::min(b.width, b.height), nineMillimetres) << n;
      EXPECT_GE(b.x, 0) << n;
      EXPECT_LE(b.right(), w) << n;
      EXPECT_LE(b.bottom(), h) << n;
      // Out of the middle of the screen, where the car drives.
      EXPECT_GE(b.y, h * 0.55) << n;
      boxes.push_back(b);
    }
    // One finger takes one control: the art's boxes do not overlap.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i].intersects(boxes[j])) << names[i] << " and " << names[j];
    // The wheel and the gear switch bottom-left, the pedals bottom-right: the
    // bottom centre stays free, and so does the very corner, out of which a
    // car glides at the start of some levels.
    for (std::size_t i : {0, 1}) EXPECT_LT(boxes[i].right(), w / 3.0) << names[i] << " sits bottom-left";
    for (std::size_t i : {2, 3}) {
      EXPECT_GT(boxes[i].x, w * 2 / 3.0) << names[i] << " sits bottom-right";
      EXPECT_LE(boxes[i].right(), w - 1.5 * nineMillimetres) << names[i] << " leaves the corner free";
    }
    // No taller than a thumb needs, on the 16:9 phone the art is drawn for (a
    // 6-inch 21:9 phone is wider, so the same art stands a little larger there).
    if (w == 1280) {
      for (std::size_t i : {2, 3}) EXPECT_LE(boxes[i].height, 1.25 * nineMillimetres) << names[i];
    }
    // A car beneath a control shows through it.
    for (const char* n : names) EXPECT_LE(d.dash->child(n)->alpha, 0.7) << n;
  }
}

// --- fingers --------------------------------------------------------------------

// The host a script drives: this test's game, headless.
struct FixtureHost : ScriptHost {
  explicit FixtureHost(GameFixture& g) : game(g) {}
  void runTicks(int count) override { game.tick(count); }
  ts::Stage& scriptStage() override { return game.stage; }
  json dumpState() override { return game.main->dump(); }
  bool screenshot(const std::string&, std::string& error) override {
    error = "no renderer in this test";
    return false;
  }
  void keyDown(const std::string& key) override { game.stage.pressKey(key); }
  void keyUp(const std::string& key) override { game.stage.releaseKey(key); }
  void loadProgress(double loaded, double total) override { game.stage.loadProgress.emit(loaded, total); }
  void activate() override { game.stage.activated.emit(); }
  void deactivate() override { game.stage.deactivated.emit(); }
  bool finished() const override { return false; }
  GameFixture& game;
};

// The screen centre of a dashboard part, as the dump shows its bounds.
std::string centreInDump(const json& dump, const std::string& partName) {
  for (const json& screen : dump["display"]["children"]) {
    if (screen["name"] != "ScreenControl") continue;
    for (const json& c : screen["children"]) {
      if (c["name"] != partName) continue;
      const json& b = c["bounds"];
      std::ostringstream s;
      s << b["x"].get<double>() + b["width"].get<double>() / 2 << " "
        << b["y"].get<double>() + b["height"].get<double>() / 2;
      return s.str();
    }
  }
  ADD_FAILURE() << "no " << partName << " in the dump";
  return "0 0";
}

TEST_F(Dashboard, EachControlFollowsItsOwnFinger) {
  FixtureHost host(game);
  std::ostringstream out, err;
  ScriptRunner runner(host, out, err);
  const json d = game.main->dump();
  const double px = d["dashboard"]["initx"], py = d["dashboard"]["inity"];
  auto at = [&](Offset o) { return std::to_string(px + o.x) + " " + std::to_string(py + o.y); };
  // Finger 1 grabs the wheel east of its pivot and circles to south-east;
  // finger 2, on the accelerator, wanders over the wheel and turns nothing.
  std::ostringstream script;
  script << "touch begin 1 " << at(EAST) << "\n"
         << "touch begin 2 " << centreInDump(d, "accPedal") << "\n"
         << "touch begin 3 " << centreInDump(d, "backPedal") << "\n"
         << "touch begin 4 " << centreInDump(d, "switchBtn") << "\n"
         << "expect /dashboard/touchIDV == 1\n"
         << "expect /dashboard/touchIDA == 2\n"
         << "expect /dashboard/touchIDF == 3\n"
         << "expect /dashboard/touchIDS == 4\n"
         << "expect /dashboard/dragging == true\n"
         << "tick\n"
         << "expect /main/isUp == true\n"
         << "expect /main/isDown == false\n"
         << "expect /main/spacePress == true\n"
         << "expect /main/directionPedal == false\n"
         << "touch move 2 " << at(SOUTH) << "\n"
         << "touch move 1 " << at(SOUTH_EAST) << "\n"
         << "touch move 3 " << at(SOUTH) << "\n"
         << "tick\n"
         << "expect /dashboard/continuousAngle > 22.4999\n"
         << "expect /dashboard/continuousAngle < 22.5001\n"
         << "expect /dashboard/RotaryDial/rotation > 22.4999\n"
         << "expect /main/steeringWheel > 0.0224999\n"
         << "touch end 3 " << at(SOUTH) << "\n"
         << "tick\n"
         << "expect /main/spacePress == false\n"
         << "expect /dashboard/touchIDF == 0\n"
         << "expect /main/isUp == true\n"
         << "expect /dashboard/dragging == true\n"
         << "touch end 2 " << at(SOUTH) << "\n"
         << "tick\n"
         << "expect /main/isUp == false\n"
         << "expect /dashboard/touchIDA == 0\n"
         << "expect /dashboard/touchIDV == 1\n"
         << "touch end 4 0 0\n"
         << "expect /dashboard/touchIDS == 0\n"
         << "expect /main/directionPedal == false\n"
         << "touch end 1 " << at(SOUTH_EAST) << "\n"
         << "expect /dashboard/touchIDV == 0\n"
         << "expect /dashboard/dragging == false\n";
  std::istringstream in(script.str());
  EXPECT_EQ(runner.run(in), ScriptRunner::OK) << err.str();
  EXPECT_EQ(part("accPedal").currentFrame(), 1);
  EXPECT_EQ(part("backPedal").currentFrame(), 1);
}

TEST_F(Dashboard, PedalsShowPressedWhileTheirFingerIsDown) {
  down(1, centre("accPedal"));
  down(2, centre("backPedal"));
  EXPECT_EQ(part("accPedal").currentFrame(), 2);
  EXPECT_EQ(part("backPedal").currentFrame(), 2);
  game.tick(3);  // pressed is a still frame
  EXPECT_EQ(part("accPedal").currentFrame(), 2);
  up(1, centre("accPedal"));
  EXPECT_EQ(part("accPedal").currentFrame(), 1);
  EXPECT_EQ(part("backPedal").currentFrame(), 2);
}

TEST_F(Dashboard, ASecondFingerNeverTakesOverAHeldControl) {
  struct Case {
    const char* control;
    int ScreenControl::*finger;
    std::function<bool()> held;  // what the control does while its finger is down
  } cases[] = {{"RotaryDial", &ScreenControl::touchIDV, [this] { return dash->dragging; }},
               {"accPedal", &ScreenControl::touchIDA, [this] { return mine().up; }},
               {"backPedal", &ScreenControl::touchIDF, [this] { return mine().handBrake; }},
               {"switchBtn", &ScreenControl::touchIDS, [this] { return !game.main->directionPedal; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const ts::Point p = c.control == std::string("RotaryDial") ? nearPivot(EAST) : centre(c.control);
    down(1, p);
    ASSERT_TRUE(c.held());
    down(2, p);  // the switch would change the gear back
    EXPECT_EQ(dash->*c.finger, 1);
    EXPECT_TRUE(c.held());
    up(2, p);
    EXPECT_EQ(dash->*c.finger, 1);
    EXPECT_TRUE(c.held());
    up(1, p);
    EXPECT_EQ(dash->*c.finger, 0);
    game.main->directionPedal = true;
  }
}

TEST_F(Dashboard, OnlyTheWheelsOwnFingerTurnsIt) {
  down(1, nearPivot(EAST));
  down(2, nearPivot(EAST));  // a second finger on the held wheel
  move(2, nearPivot(SOUTH));
  game.tick();
  EXPECT_DOUBLE_EQ(dash->continuousAngle, 0);
  up(2, nearPivot(SOUTH));
  move(1, nearPivot(SOUTH_EAST));
  game.tick();
  EXPECT_NEAR(dash->continuousAngle, 22.5, 1e-9);
}

// --- accelerator and gear switch --------------------------------------------------

TEST_F(Dashboard, ATouchOnAcceleratorAndSwitchPressesInTheOldGearThenChangesIt) {
  // Lay the switch over the accelerator so that one finger lands on both.
  part("switchBtn").x = part("accPedal").x;
  part("switchBtn").y = part("accPedal").y;
  const ts::Point both = centre("accPedal");
  ASSERT_TRUE(part("switchBtn").hitTestPoint(both.x, both.y));

  struct Case {
    bool gearBefore, isUp, isDown;
  } cases[] = {{true, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gearBefore ? "forward" : "reverse");
    ASSERT_EQ(game.main->directionPedal, c.gearBefore);
    down(1, both);
    EXPECT_EQ(mine().up, c.isUp);
    EXPECT_EQ(mine().down, c.isDown);
    EXPECT_EQ(game.main->directionPedal, !c.gearBefore);
    EXPECT_EQ(dash->touchIDA, 1);
    EXPECT_EQ(dash->touchIDS, 1);
    // Lifting the pedal clears the power it gave.
    up(1, both);
    EXPECT_FALSE(mine().up);
    EXPECT_FALSE(mine().down);
    EXPECT_EQ(game.main->directionPedal, !c.gearBefore) << "lifting the finger changed the gear";
  }
}

TEST_F(Dashboard, SwitchPlaysEachChangeToItsEndAndStops) {
  ts::Graphic& sw = part("switchBtn");
  EXPECT_EQ(sw.currentFrame(), 1);
  EXPECT_FALSE(sw.isPlaying());
  struct Case {
    bool gearAfter;
    int from, to;
  } cases[] = {{false, 2, 8}, {true, 9, 16}, {false, 2, 8}};
  for (const Case& c : cases) {
    tap(centre("switchBtn"));
    EXPECT_EQ(game.main->directionPedal, c.gearAfter);
    EXPECT_EQ(sw.currentFrame(), c.from);
    game.tick(c.to - c.from);
    EXPECT_EQ(sw.currentFrame(), c.to);
    EXPECT_FALSE(sw.isPlaying());
    game.tick(5);
    EXPECT_EQ(sw.currentFrame(), c.to);
  }
}

// --- the wheel --------------------------------------------------------------------

TEST_F(Dashboard, WheelTurnIsSmoothedAndKeepsDriftingByHalves) {
  down(1, nearPivot(EAST));
  move(1, nearPivot(SOUTH_EAST));
  move(1, nearPivot(SOUTH));  // of several moves between frames only the last counts
  game.tick();
  EXPECT_NEAR(dash->continuousAngle, 45, 1e-9);
  EXPECT_NEAR(part("RotaryDial").rotation(), 45, 1e-9);
  EXPECT_NEAR(mine().wheel, 0.045, 1e-12);
  game.tick();  // held still: half the last turn, then a quarter
  EXPECT_NEAR(dash->continuousAngle, 67.5, 1e-9);
  game.tick();
  EXPECT_NEAR(dash->continuousAngle, 78.75, 1e-9);
  // A new grab starts from the smoothed turn the last one left.
  up(1, nearPivot(SOUTH));
  down(2, nearPivot(EAST));
  game.tick();
  EXPECT_NEAR(dash->accr, 5.625, 1e-9);
  EXPECT_NEAR(dash->continuousAngle, 84.375, 1e-9);
}

TEST_F(Dashboard, AJumpAcrossTheSeamLeavesTheSmoothedTurnAlone) {
  down(1, nearPivot({-60, 60}));  // 135 degrees
  move(1, nearPivot({-60, 10}));
  game.tick();
  const double accr = dash->accr;
  ASSERT_GT(accr, 0);
  move(1, nearPivot({-60, -10}));  // just over the seam: about -350 degrees as a difference
  game.tick();
  EXPECT_DOUBLE_EQ(dash->accr, accr);
}

TEST_F(Dashboard, ATurnThatWouldReachTheLimitIsDroppedWhole) {
  // Held still, the wheel turns by half its last turn each frame: 19, 9.5, ...
  // Each turn that would reach 620 is dropped, the angle is not put onto the
  // limit, and the next turn small enough is taken again.
  struct Case {
    double sign;
  } cases[] = {{+1}, {-1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sign);
    down(1, nearPivot(EAST));
    dash->continuousAngle = 600 * c.sign;
    dash->accr = 38 * c.sign;
    for (double expected : {619.0, 619.0, 619.0, 619.0, 619.0, 619.59375}) {
      game.tick();
      EXPECT_DOUBLE_EQ(dash->continuousAngle, expected * c.sign);
    }
    up(1, nearPivot(EAST));
  }
}

TEST_F(Dashboard, AWheelHeldAtTheLimitFollowsAsSoonAsTheTurnPointsBack) {
  struct Case {
    int direction;  // +1 clockwise (right), -1 anticlockwise (left)
  } cases[] = {{+1}, {-1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Main::removeAllChilds(*game.main);
    dash = dynamic_cast<ScreenControl*>(game.main->addStage("ScreenControl"));
    // Circling the finger 45 degrees a frame, far more than the wheel allows.
    int step = 0;
    down(1, nearPivot(CLOCKWISE[0]));
    double held = 0;
    for (int frame = 0; frame < 40; ++frame) {
      step = (step + 8 + c.direction) % 8;
      move(1, nearPivot(CLOCKWISE[step]));
      game.tick();
      held = dash->continuousAngle * c.direction;
      ASSERT_LT(held, ScreenControl::MAX_TURN);
    }
    EXPECT_GT(held, ScreenControl::MAX_TURN - 45);
    EXPECT_LT(std::abs(mine().wheel), 0.62);
    for (int frame = 0; frame < 3; ++frame) {
      step = (step + 8 - c.direction) % 8;
      move(1, nearPivot(CLOCKWISE[step]));
      game.tick();
    }
    EXPECT_LT(dash->continuousAngle * c.direction, held - 10);
    up(1, nearPivot(CLOCKWISE[step]));
  }
}

TEST_F(Dashboard, LetGoTheWheelWaitsFiveFramesThenReturns) {
  struct Case {
    double start;
    std::vector<double> returning;
  } cases[] = {{-50, {-10, 0}}, {50, {30, 10, 0}}, {-120, {-80, -40, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    down(1, nearPivot(EAST));  // held still: it turns by nothing
    dash->accr = 0;
    dash->continuousAngle = c.start;
    game.tick();
    up(1, nearPivot(EAST));
    for (int frame = 1; frame <= 5; ++frame) {
      game.tick();
      EXPECT_EQ(dash->time, frame);
      EXPECT_DOUBLE_EQ(dash->continuousAngle, c.start) << "frame " << frame;
    }
    for (double expected : c.returning) {
      game.tick();
      EXPECT_DOUBLE_EQ(dash->continuousAngle, expected);
      EXPECT_DOUBLE_EQ(part("RotaryDial").rotation(), expected);
      EXPECT_DOUBLE_EQ(mine().wheel, expected * 0.001);
    }
    game.tick();
    EXPECT_DOUBLE_EQ(dash->continuousAngle, 0);
  }
}

TEST_F(Dashboard, GrabbingTheWheelAgainRestartsTheWait) {
  down(1, nearPivot(EAST));
  dash->continuousAngle = 100;
  up(1, nearPivot(EAST));
  game.tick(4);
  down(2, nearPivot(EAST));
  game.tick();
  EXPECT_EQ(dash->time, 0);
  up(2, nearPivot(EAST));
  game.tick(5);
  EXPECT_DOUBLE_EQ(dash->continuousAngle, 100);
  game.tick();
  EXPECT_DOUBLE_EQ(dash->continuousAngle, 80);
}

TEST(ScreenControlArctan2, ExactOnAxesAndDiagonalsCloseInBetween) {
  const double q = std::numbers::pi / 4;
  struct Case {
    double y, x, expected;
  } exact[] = {{0, 1, 0},        {1, 1, q},       {1, 0, 2 * q}, {1, -1, 3 * q}, {0, -1, -4 * q},
               {-1, -1, -3 * q}, {-1, 0, -2 * q}, {-1, 1, -q},   {0, 7.5, 0},    {-3, 3, -q}};
  for (const Case& c : exact) EXPECT_NEAR(ScreenControl::arctan2(c.y, c.x), c.expected, 1e-15) << c.y << ", " << c.x;

  const double limit = 4.1 * std::numbers::pi / 180;
  double worst = 0;
  for (double r : {0.5, 60.0, 1e4}) {
    for (int i = 0; i < 3600; ++i) {
      const double a = -std::numbers::pi + i * std::numbers::pi / 1800;
      const double y = r * std::sin(a), x = r * std::cos(a);
      double err = std::abs(ScreenControl::arctan2(y, x) - std::atan2(y, x));
      err = std::min(err, 2 * std::numbers::pi - err);  // -pi and pi are the same direction
      worst = std::max(worst, err);
    }
  }
  EXPECT_LE(worst, limit);
  EXPECT_GT(worst, 3.5 * std::numbers::pi / 180) << "an approximation, not the library's atan2";
}

TEST_F(Dashboard, AFingerOnThePivotTurnsTheWheelByNothing) {
  const ts::Point pivot{dash->initx, dash->inity};
  ASSERT_TRUE(part("RotaryDial").hitTestPoint(pivot.x, pivot.y));
  // Turning, then onto the pivot: the frames without an angle leave the
  // wheel where it is, however long the finger stays there.
  down(1, nearPivot(EAST));
  move(1, nearPivot(SOUTH_EAST));
  game.tick();
  EXPECT_NEAR(dash->continuousAngle, 22.5, 1e-9);
  move(1, pivot);
  for (int frame = 0; frame < 4; ++frame) {
    game.tick();
    EXPECT_NEAR(dash->continuousAngle, 22.5, 1e-9) << "frame " << frame;
  }
  // Off the pivot where it went on: no turn by the finger, the smoothed turn halves.
  move(1, nearPivot(SOUTH_EAST));
  game.tick();
  EXPECT_NEAR(dash->continuousAngle, 33.75, 1e-9);
  up(1, nearPivot(SOUTH_EAST));
  // Grabbed exactly on the pivot and held there for a while.
  down(2, pivot);
  const double held = dash->continuousAngle;
  for (int frame = 0; frame < 4; ++frame) {
    game.tick();
    EXPECT_EQ(dash->continuousAngle, held) << "frame " << frame;
    ASSERT_TRUE(std::isfinite(mine().wheel));
    ASSERT_TRUE(std::isfinite(part("RotaryDial").rotation()));
  }
  move(2, nearPivot(SOUTH));
  game.tick();
  EXPECT_TRUE(std::isfinite(mine().wheel));
  EXPECT_TRUE(game.main->dump()["dashboard"]["continuousAngle"].is_number());
}

// --- life cycle -------------------------------------------------------------------

TEST_F(Dashboard, InitSwitchesToTouchPointsAndLeavingEndsEverySubscription) {
  Main::removeAllChilds(*game.main);
  const std::size_t handlers = game.stage.touchBegin.size() + game.stage.touchMove.size() + game.stage.touchEnd.size() +
                               game.stage.enterFrame.size();
  game.stage.touchMode = ts::TouchMode::Gestures;  // as the level picker leaves it
  dash = dynamic_cast<ScreenControl*>(game.main->addStage("ScreenControl"));
  EXPECT_EQ(game.stage.touchMode, ts::TouchMode::Points);
  EXPECT_EQ(game.stage.touchBegin.size() + game.stage.touchMove.size() + game.stage.touchEnd.size() +
                game.stage.enterFrame.size(),
            handlers + 3);

  down(1, nearPivot(EAST));
  move(1, nearPivot(SOUTH));
  game.tick();
  const double angle = dash->continuousAngle;
  ASSERT_GT(angle, 0);
  // Off the stage but still alive: it hears nothing any more.
  std::unique_ptr<ts::Graphic> offStage = game.main->removeChild(*dash);
  EXPECT_EQ(game.stage.touchBegin.size() + game.stage.touchMove.size() + game.stage.touchEnd.size() +
                game.stage.enterFrame.size(),
            handlers);
  game.main->steeringWheel = 0;
  move(1, nearPivot(EAST));
  game.tick(10);
  down(2, centre("accPedal"));
  EXPECT_DOUBLE_EQ(dash->continuousAngle, angle);
  EXPECT_DOUBLE_EQ(game.main->steeringWheel, 0);
  EXPECT_FALSE(game.main->isUp);
}

}  // namespace
