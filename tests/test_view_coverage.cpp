// What a player sees along every reference drive, measured as the viewcheck
// tool measures it (the full table is in docs/levels.md): at 16:9, 4:3 and
// 21:9, after the opening pan's first two seconds, more than a quarter of the
// car lies under a control in at most 2 % of the frames; at 16:9 the whole car
// is on screen within those two seconds; no frame at any shape, 800 x 480
// too, shows anything beyond the level art; and in no frame at the three
// shapes is the goal (bay 1, bay 2, the finish line) neither wholly on screen
// under no control nor pointed to, nor is a control over it with the car
// within 5 m of it; the car kept in sight as well with the player's dashboard
// mirrored or resized.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempDir.h"
#include "tools/viewcheck/ViewCheck.h"

namespace {

std::string drive(int n) {
  std::ifstream in(std::string(TIGHTSPOT_LEVELS_DIR) + "/drives/level" + std::to_string(n) + ".txt");
  EXPECT_TRUE(in) << "no reference drive for level " << n;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Shape {
  const char* name;
  int w, h;
};

// The first and the last covered frame of a drive, each with the control
// over the most of the car, for the failure message.
std::string coveredSpan(const viewcheck::DriveView& v) {
  if (v.covered.empty()) return "";
  std::ostringstream s;
  s << " the first frame " << v.covered.front().frame << " under " << v.covered.front().control << ", the last frame "
    << v.covered.back().frame << " under " << v.covered.back().control;
  return s.str();
}

TEST(ViewCoverage, EveryDriveKeepsTheCarInSightAtEachScreenShape) {
  const Shape shapes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"21:9", 1680, 720}};
  for (const Shape& s : shapes)
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("level " + std::to_string(n) + " at " + s.name);
      const viewcheck::DriveView v = viewcheck::measureDrive(n, s.w, s.h, drive(n));
      ASSERT_TRUE(v.ran) << v.error;
      EXPECT_GT(v.frames, viewcheck::OPENING_FRAMES);
      EXPECT_LE(v.coveredShare(), 0.02) << v.coveredFrames << " of " << v.frames << " frames:" << coveredSpan(v);
      EXPECT_EQ(v.outsideFrames, 0);
      EXPECT_EQ(v.lostGoalFrames, 0) << "the goal neither in view nor pointed to, first at frame "
                                     << v.firstLostGoalFrame;
      EXPECT_EQ(v.coveredGoalFrames, 0) << "a control over the goal near the car, first at frame "
                                        << v.firstCoveredGoalFrame << " under " << v.coveredGoalControl;
      if (s.w == 1280) {
        EXPECT_GE(v.fullyVisibleFrame, 1);
        EXPECT_LE(v.fullyVisibleFrame, viewcheck::OPENING_FRAMES);
      }
    }
}

TEST(ViewCoverage, ASmallScreenShowsNothingBeyondTheLevelArt) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n) + " at 800x480");
    const viewcheck::DriveView v = viewcheck::measureDrive(n, 800, 480, drive(n));
    ASSERT_TRUE(v.ran) << v.error;
    EXPECT_EQ(v.outsideFrames, 0);
  }
}

// The player's dashboard, mirrored for the left hand and at its largest (or
// smallest), keeps the car in sight as the art's own does.
TEST(ViewCoverage, ALeftHandedOrResizedDashboardKeepsTheCarInSight) {
  struct Layout {
    const char* side;
    const char* size;
  };
  const Shape shapes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"21:9", 1680, 720}};
  for (const Layout& l : {Layout{"left", "normal"}, Layout{"left", "large"}, Layout{"right", "large"}})
    for (const Shape& s : shapes)
      for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE("level " + std::to_string(n) + " at " + s.name + ", " + l.side + "-handed, " + l.size);
        TempDir config;
        std::ofstream(config.path / "settings.json")
            << R"({"dashboard": ")" << l.side << R"(", "dashboardSize": ")" << l.size << R"("})";
        const viewcheck::DriveView v = viewcheck::measureDrive(n, s.w, s.h, drive(n), "", config.path.string());
        ASSERT_TRUE(v.ran) << v.error;
        EXPECT_LE(v.coveredShare(), 0.02) << v.coveredFrames << " of " << v.frames << " frames:" << coveredSpan(v);
      }
}

}  // namespace
