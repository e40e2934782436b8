#pragma once
// Turns the walls of a level source into the boxes of its wall list. The art
// is drawn from these same boxes, so what the player sees is what the car hits.
//
// Levels 1 to 10 build every wall as a chain of short boxes (half-lengths 0.75
// to 1.026 m); levels 11 to 20 build a straight stretch as one long box. The
// number of boxes is then fitted to the level's record count: chains take more,
// shorter steps and long boxes are split, never changing where a wall stands.
#include <string>
#include <vector>

#include "LevelSource.h"

namespace levelgen {

constexpr double PI = 3.14159265358979323846;
constexpr double WALL_HALF_THICKNESS = 0.1;  // metres
constexpr double CHAIN_MIN_HALF = 0.75, CHAIN_PREFERRED_MAX_HALF = 0.8, CHAIN_MAX_HALF = 1.026;
constexpr double LONG_MIN_HALF = 0.037, LONG_MAX_HALF = 8.317;
// The record's rotation is kept in [ROTATION_MIN, ROTATION_MIN + PI): a box
// turned by half a turn is the same box.
constexpr double ROTATION_MIN = -1.564;

// One wall record: centre, half-extents in metres, rotation in radians in the
// list's convention (the game builds the box at rotation + PI / 2).
struct Box {
  double x = 0, y = 0, width = 0, height = WALL_HALF_THICKNESS, rotation = 0;
  WallKind kind = WallKind::Wall;
  int item = 0;  // index of the wall item in the source
  bool props = false;
  bool showLast = true;
};

// The four corners of a box, in metres, in order round the box.
std::vector<Vec2> boxCorners(const Box& b);

// Builds the boxes of every wall item, fitted to level.records. Throws
// SourceError when the layout cannot be built with that count. `minimum`, when
// given, receives the fewest records the layout could be built with.
std::vector<Box> buildWalls(const LevelSource& level, const std::string& origin, int* minimum = nullptr);

// The largest car's half-extents, metres, with a little room to spare.
constexpr double LARGEST_CAR_HALF_WIDTH = 0.98, LARGEST_CAR_HALF_LENGTH = 2.35;

// The corners of a car standing at `centre` with the heading in degrees.
std::vector<Vec2> carFootprint(Vec2 centre, double headingDeg, double halfWidth, double halfLength);
bool overlaps(const std::vector<Vec2>& polygon, const Box& box);

// Throws SourceError when a wall cuts into the car at its start or in a bay.
void checkClearance(const LevelSource& level, const std::vector<Box>& boxes, const std::string& origin);

// The outline of an island or a rounded polyline as drawn (corners replaced
// by their curves), in metres.
std::vector<Vec2> roundedOutline(const WallItem& item, bool chainLevel);

}  // namespace levelgen
