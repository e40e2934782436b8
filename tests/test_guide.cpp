// What keeps the goal readable, through the script interface: the parking
// guide shows the parts of the one parking rule the objectives decide by, the
// pointer points at a goal out of view, and the map holds the level still
// while it shows the whole car park.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "code/LevelRun.h"
#include "support/ScriptedGame.h"

namespace {

// Level 1's bay 1 stands at (363, 96) level pixels, heading 0 degrees.
constexpr double BAY_X = 363, BAY_Y = 96;

// The closing newline lets the result be joined straight into a longer script. place(363, 96, 0)
// gives "car 363.000000 96.000000 0.000000".
std::string place(double x, double y, double deg) {
  return "car " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(deg) + "\n";
}

TEST(ParkingGuide, ShowsEachPartOfTheRuleTheObjectivesParkBy) {
  // The rows close in on both limits from either side: between 9.5 and 10.5 pixels for position,
  // between 4.5 and 5.5 degrees for heading. An offset of 9.5 on both axes is about 13.4 pixels
  // away and still counts, so the position is judged per axis and not by distance. The -5.5 row
  // covers a turn the other way, and the last row shows that the position's hint comes before the
  // heading's.
  struct Case {
    const char* what;
    double dx, dy, deg;
    bool position, heading;
    const char* hint;
  } cases[] = {
      {"in the bay, straight", 0, 0, 0, true, true, ""},
      {"just inside the position's tolerance", 9.5, -9.5, 0, true, true, ""},
      {"just outside it", 10.5, 0, 0, false, true, "Drive into the bay"},
      {"turned 4.5 degrees", 0, 0, 4.5, true, true, ""},
      {"turned 5.5 degrees", 0, 0, -5.5, true, false, "Straighten up"},
      {"off and turned", 30, 40, 20, false, false, "Drive into the bay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedGame g(1);
    // The tick after placing the car lets the game judge the new pose before the state is read.
    RUN_OK(g, "tick 100\n" + place(BAY_X + c.dx, BAY_Y + c.dy, c.deg) + "tick 1\n");
    const nlohmann::json d = g.dump();
    const bool parked = c.position && c.heading;  // the car was set down at rest
    EXPECT_EQ(d["level"]["parkingNumber"], parked ? 2 : 1) << "the objectives decide by the same rule";
    if (parked) {
      // Once the car has parked, the guide already aims at bay 2, so its position and heading
      // flags no longer speak of bay 1. This branch therefore checks the marks left lit at the old
      // bay and skips the flag checks below.
      EXPECT_EQ(d["guide"]["target"], "parcare2");
      // The bay just parked in lights up, all three marks on.
      const ts::Graphic* marks = g.app.game().find("levelContainer/graphics/guide");
      ASSERT_NE(marks, nullptr);
      EXPECT_TRUE(marks->visible);
      EXPECT_TRUE(marks->child("lit")->visible);
      // Frame 2 is a mark that is on, frame 1 one that is off.
      for (const char* part : {"position", "heading", "still"}) EXPECT_EQ(marks->child(part)->currentFrame(), 2);
      continue;
    }
    EXPECT_EQ(d["guide"]["target"], "parcare1");
    EXPECT_EQ(d["guide"]["near"], true);
    EXPECT_EQ(d["guide"]["position"], c.position);
    EXPECT_EQ(d["guide"]["heading"], c.heading);
    EXPECT_EQ(d["guide"]["still"], true);
    EXPECT_EQ(d["guide"]["hint"], c.hint);
    const ts::Graphic* marks = g.app.game().find("levelContainer/graphics/guide");
    EXPECT_EQ(marks->child("position")->currentFrame(), c.position ? 2 : 1);
    EXPECT_EQ(marks->child("heading")->currentFrame(), c.heading ? 2 : 1);
    EXPECT_FALSE(marks->child("lit")->visible);
  }
}

TEST(ParkingGuide, AMovingCarInPlaceIsToldToStopAndAFarOneSeesNoMarks) {
  ScriptedGame g(1);
  // Driven straight up into the bay: position and heading met while it moves.
  RUN_OK(g, "tick 100\n" + place(BAY_X, 200, 0) + "tick 2\nkey down Up\ntick 25\n");
  nlohmann::json guide = g.at("/guide");
  EXPECT_EQ(guide["position"], true);
  EXPECT_EQ(guide["heading"], true);
  EXPECT_EQ(guide["still"], false);
  EXPECT_EQ(guide["hint"], "Stop");
  // Passing through the bay does not count as parking: the objective stays at the first bay until
  // the car is also still.
  EXPECT_EQ(g.at("/level/parkingNumber"), 1);
  // Up is released first so that the car stays where it is put. At 600 pixels to the side it is
  // out of place, yet the hint has to be empty, because hints are given only near the bay.
  RUN_OK(g, "key up Up\n" + place(BAY_X + 600, 400, 90) + "tick 2\n");
  guide = g.at("/guide");
  EXPECT_EQ(guide["near"], false);
  EXPECT_EQ(guide["hint"], "");
  EXPECT_FALSE(g.app.game().find("levelContainer/graphics/guide")->visible);
}

// From the pointer along its angle the ray meets the goal's box.
bool pointsAt(const nlohmann::json& pointer, const ts::Rect& goal) {
  // The angle is in degrees, with 0 to the right and, as y grows downwards, 90 straight down.
  const double a = pointer["angle"].get<double>() * M_PI / 180;
  // Samples the ray every 2 pixels for 4000 pixels, well past the screen's diagonal of about 1469,
  // since the goal may lie far outside the view. A box crossed for less than 2 pixels could be
  // stepped over.
  for (double t = 0; t < 4000; t += 2) {
    const double x = pointer["x"].get<double>() + std::cos(a) * t, y = pointer["y"].get<double>() + std::sin(a) * t;
    if (goal.contains(x, y)) return true;
  }
  return false;
}

TEST(GoalPointer, PointsAtAGoalOutOfViewFromTheScreensEdgeOffTheControls) {
  for (int level : {3, 17, 19, 20}) {
    SCOPED_TRACE("level " + std::to_string(level));
    ScriptedGame g(level);
    RUN_OK(g, "tick 1\n");
    const nlohmann::json guide = g.at("/guide");
    const ts::Graphic* goal = g.app.game().run->currentGoal();
    ASSERT_NE(goal, nullptr);
    const ts::Rect box = goal->getBounds();
    const bool inView = box.x >= 0 && box.y >= 0 && box.right() <= 1280 && box.bottom() <= 720;
    // A level is skipped only if the goal's whole box is on the screen and the guide agrees. If
    // the two disagree, or the goal is partly cut off, the pointer has to be there.
    if (inView && guide["onScreen"] == true) continue;  // nothing to point to
    ASSERT_EQ(guide["pointer"]["visible"], true) << "nothing points the way from the first frame";
    EXPECT_TRUE(pointsAt(guide["pointer"], box));
    const ts::Graphic* distance = g.app.game().find("goalOverlay/pointer/distance");
    ASSERT_NE(distance, nullptr);
    // The label shows whole metres, halves rounded away from zero: a distance of 12.5 reads "13
    // m".
    EXPECT_EQ(distance->text(), std::to_string(std::lround(guide["distance"].get<double>())) + " m");
    const double x = guide["pointer"]["x"], y = guide["pointer"]["y"];
    EXPECT_TRUE(x > 0 && x < 1280 && y > 0 && y < 720);
    // This tests the pointer's own position, not the full extent of its picture, against each
    // control's box.
    for (const LevelRun::ControlBox& c : g.app.game().run->controlsOnScreen())
      EXPECT_FALSE(c.box.contains(x, y)) << "the pointer lies on " << c.name;
  }
}

TEST(Map, HoldsTheLevelStillWhileItShowsTheWholeCarParkAndTheClockLeavesItOut) {
  ScriptedGame g(1);
  // Up stays held for the rest of the test, so the car is moving when the map opens and has a
  // reason to move again once it closes.
  RUN_OK(g, "tick 60\nkey down Up\ntick 10\n");
  const nlohmann::json before = g.dump();
  RUN_OK(g, "map down\ntick 1\nexpect /viewport/overview == true\ntick 45\n");
  nlohmann::json d = g.dump();
  EXPECT_EQ(d["car"]["hull"], before["car"]["hull"]) << "frozen";
  // The map is held for 46 ticks, but the level's clock may gain no more than 34 over them, so the
  // time spent looking at the map is not charged to the player.
  EXPECT_LE(d["level"]["gameTime"].get<double>() - before["level"]["gameTime"].get<double>(), 34);
  // The whole background on the screen.
  const ts::Graphic* bg = g.app.game().find("levelContainer/graphics/bg");
  const ts::Rect b = bg->getBounds();
  // Half a pixel of slack on each side allows for rounding when the level is scaled to fit.
  EXPECT_GE(b.x, -0.5);
  EXPECT_GE(b.y, -0.5);
  EXPECT_LE(b.right(), 1280.5);
  EXPECT_LE(b.bottom(), 720.5);
  // Without this a tiny picture would pass the four checks above. One dimension has to fill the
  // screen, while the other may fall short when the proportions differ.
  EXPECT_TRUE(std::abs(b.width - 1280) < 1 || std::abs(b.height - 720) < 1) << "fitted to the screen";
  // The second bay is among these although it is hidden in normal play at this point, as the check
  // after closing the map confirms.
  for (const char* shown : {"graphics/parcare1", "graphics/parcare2", "graphics/sageti3", "mapBadges"})
    EXPECT_TRUE(g.app.game().find(std::string("levelContainer/") + shown)->visible) << shown;
  RUN_OK(g, "map up\ntick 1\nexpect /viewport/overview == false\n");
  d = g.dump();
  // The view as it was, moved on by the one frame since.
  EXPECT_NEAR(d["viewport"]["container"]["x"].get<double>(), before["viewport"]["container"]["x"].get<double>(), 12);
  EXPECT_NEAR(d["viewport"]["container"]["y"].get<double>(), before["viewport"]["container"]["y"].get<double>(), 12);
  // The scale has to return exactly to the game's own ratio; anything left over from the map's
  // zoom would show here.
  EXPECT_EQ(g.app.game().run->levelContainer->scaleX, g.app.game().rescaleRatio);
  EXPECT_LE(d["level"]["gameTime"].get<double>() - before["level"]["gameTime"].get<double>(), 67);
  EXPECT_FALSE(g.app.game().find("levelContainer/graphics/parcare2")->visible);
  EXPECT_NE(d["car"]["hull"]["y"], before["car"]["hull"]["y"]) << "driving on";
}

TEST(Map, TheKeyTheHudButtonAndThePadHoldItUp) {
  ScriptedGame g(1);
  RUN_OK(g,
         "tick 5\nkey down M\ntick 1\nexpect /viewport/overview == true\nkey up M\ntick 1\n"
         "expect /viewport/overview == false\n");
  const ts::Graphic* button = g.app.game().find("Interfata/topBtns/mapBtn");
  ASSERT_NE(button, nullptr);
  const ts::Rect b = button->getBounds();
  // The centre of the button, in the screen coordinates the touch commands take. The finger goes
  // down and up at the same point, so the release is not a slide off the button.
  const std::string at = std::to_string(b.x + b.width / 2) + " " + std::to_string(b.y + b.height / 2);
  // The finger rests for 5 more ticks before lifting, and the map closes only after the touch
  // ends: the button works by holding, like the key, and does not toggle.
  RUN_OK(g, "touch begin 3 " + at + "\ntick 1\nexpect /viewport/overview == true\ntick 5\n" + "touch end 3 " + at +
                "\ntick 1\nexpect /viewport/overview == false\n");
  // The pad has to be attached before its button lines.
  RUN_OK(g,
         "pad attach\npad button y down\ntick 1\nexpect /viewport/overview == true\npad button y up\ntick 1\n"
         "expect /viewport/overview == false\n");
}

}  // namespace
