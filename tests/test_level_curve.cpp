// The twenty levels as a player meets them: measured by the level check
// (tools/levelcheck), each level at least as hard as the one three before
// it, the difficulty rising with the level number, and no two car parks
// built to one layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levelcheck/LevelCheck.h"

namespace {

// The repository's top directory: the levels folder's parent.
std::string root() {
  return std::string(TIGHTSPOT_LEVELS_DIR) + "/..";
}

class LevelCurve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int n = 1; n <= 20; ++n) figures_.push_back(levelcheck::measureLevel(root(), n));
  }
  static std::vector<levelcheck::LevelFigures> figures_;
};
std::vector<levelcheck::LevelFigures> LevelCurve::figures_;

TEST_F(LevelCurve, EveryLevelIsMeasuredFromAWinningDrive) {
  for (const auto& f : figures_) {
    EXPECT_TRUE(f.ok) << "level " << f.level << ": " << f.error;
    EXPECT_GT(f.route, 10) << "level " << f.level;
    EXPECT_GT(f.time, 0) << "level " << f.level;
    EXPECT_GT(f.par, 0) << "level " << f.level << ": no par read from its source";
  }
}

TEST_F(LevelCurve, TheDifficultyRisesWithTheLevelNumber) {
  std::vector<double> d;
  for (const auto& f : figures_) d.push_back(f.difficulty);
  ASSERT_EQ(d.size(), 20u);
  EXPECT_GE(levelcheck::rankCorrelation(d), 0.9);
  for (std::size_t i = 3; i < d.size(); ++i)
    EXPECT_GE(d[i], d[i - 3]) << "level " << i + 1 << " is easier than level " << i - 2;
}

TEST_F(LevelCurve, NoTwoLevelsShareALayout) {
  for (int a = 1; a <= 20; ++a)
    for (int b = a + 1; b <= 20; ++b)
      EXPECT_LT(levelcheck::layoutOverlap(root(), a, b), levelcheck::SAME_LAYOUT) << "levels " << a << " and " << b;
}

// The measures themselves, on cases whose answer is known.
TEST(LevelCheckMeasures, RankCorrelationOfOrderedReversedAndTiedValues) {
  EXPECT_DOUBLE_EQ(levelcheck::rankCorrelation({1, 2, 3, 4}), 1);
  EXPECT_DOUBLE_EQ(levelcheck::rankCorrelation({4, 3, 2, 1}), -1);
  EXPECT_NEAR(levelcheck::rankCorrelation({1, 1, 2, 3}), 0.9487, 1e-4);
  EXPECT_NEAR(levelcheck::rankCorrelation({1, 3, 2, 4}), 0.8, 1e-12);
}

TEST(LevelCheckMeasures, ALevelSharesItsLayoutWithItselfOnly) {
  EXPECT_DOUBLE_EQ(levelcheck::layoutOverlap(root(), 7, 7), 1);
  EXPECT_LT(levelcheck::layoutOverlap(root(), 1, 17), levelcheck::SAME_LAYOUT);
}

}  // namespace
