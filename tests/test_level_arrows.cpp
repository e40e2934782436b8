// The arrows of a level source: drawn along the stage's route unless the
// source gives their own way, which may run over several `arrows` lines with
// rounded corners, so a route can change without moving the arrows.
#include <gtest/gtest.h>

#include <string>

#include "levelgen/LevelSource.h"

namespace {

const std::string LEVEL =
    "level 11\ntitle \"Test\"\nsize 30 20\nfloor deck\nrecords 10\nstart 25 10 270\nbay 1 14 3 0\nbay 2 9 17 0\n"
    "finish 2 10 5 90\nroute 1 forward 25 10 14 10 14 3 round=3\nroute 3 forward 9 10 2 10\n";

void expectSameWay(const std::vector<levelgen::Vec2>& a, const std::vector<levelgen::Vec2>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(a[i].x, b[i].x) << "point " << i;
    EXPECT_DOUBLE_EQ(a[i].y, b[i].y) << "point " << i;
  }
}

TEST(LevelArrows, ArrowLinesFromTheBayDrawTheWayTheRouteLegsWouldTake) {
  const std::string legs = "route 2 reverse 14 6 17 8 round=2.5\nroute 2 forward 12 9 9 12 9 17 round=3.5\n";
  const auto routed = levelgen::parseLevelSource(LEVEL + legs, "routed.txt");
  ASSERT_TRUE(routed.arrows[1].empty());
  const auto way = levelgen::stageWay(routed, 2, routed.bays[0].pos);
  ASSERT_GT(way.size(), 6u);  // both legs' corners are rounded
  // The same way as arrows, under a different route.
  const auto drawn = levelgen::parseLevelSource(
      LEVEL + "route 2 forward 20 10 9 17\narrows 2 14 3 14 6 17 8 round=2.5\narrows 2 12 9 9 12 9 17 round=3.5\n",
      "drawn.txt");
  expectSameWay(drawn.arrows[1], way);
}

TEST(LevelArrows, WithoutARadiusTheArrowsKeepTheirCorners) {
  const auto level =
      levelgen::parseLevelSource(LEVEL + "route 2 forward 9 17\narrows 2 14 3 14 10\narrows 2 9 10\n", "sharp.txt");
  expectSameWay(level.arrows[1], {{14, 3}, {14, 10}, {9, 10}});
  EXPECT_THROW(levelgen::parseLevelSource(LEVEL + "route 2 forward 9 17\narrows 2 14 3\n", "short.txt"),
               levelgen::SourceError);
}

}  // namespace
