// What a player sees along every reference drive, measured as the viewcheck
// tool measures it (the full table at three screen shapes is in
// docs/levels.md): at 16:9 the whole car is on screen within the opening's
// two seconds, afterwards more than a quarter of it lies under a control in
// at most 2 % of the frames, and no frame at any shape shows anything beyond
// the level art.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/viewcheck/ViewCheck.h"

namespace {

std::string drive(int n) {
  std::ifstream in(std::string(TIGHTSPOT_LEVELS_DIR) + "/drives/level" + std::to_string(n) + ".txt");
  EXPECT_TRUE(in) << "no reference drive for level " << n;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ViewCoverage, EveryDriveKeepsTheCarInSightAtSixteenByNine) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const viewcheck::DriveView v = viewcheck::measureDrive(n, 1280, 720, drive(n));
    ASSERT_TRUE(v.ran) << v.error;
    EXPECT_GT(v.frames, viewcheck::OPENING_FRAMES);
    EXPECT_GE(v.fullyVisibleFrame, 1);
    EXPECT_LE(v.fullyVisibleFrame, viewcheck::OPENING_FRAMES);
    EXPECT_LE(v.coveredShare(), 0.02) << v.coveredFrames << " of " << v.frames << " frames";
    EXPECT_EQ(v.outsideFrames, 0);
  }
}

TEST(ViewCoverage, NoScreenShapeShowsAnythingBeyondTheLevelArt) {
  struct Size {
    int w, h;
  } sizes[] = {{1024, 768}, {1680, 720}, {800, 480}};
  for (const Size& s : sizes)
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("level " + std::to_string(n) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
      const viewcheck::DriveView v = viewcheck::measureDrive(n, s.w, s.h, drive(n));
      ASSERT_TRUE(v.ran) << v.error;
      EXPECT_EQ(v.outsideFrames, 0);
    }
}

}  // namespace
