#pragma once
// The hand-edited description of one car park (levels/src/level<N>.txt) in
// plain form. Lengths are metres, x right and y down from the car park's
// top-left corner; headings are degrees clockwise, 0 facing up (a car at
// heading 90 faces right). The file format is described in docs/levels.md.
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace levelgen {

struct Vec2 {
  double x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double k) {
  return {a.x * k, a.y * k};
}
inline double dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
// Positive when b lies clockwise of a on screen (y down).
inline double cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}
inline double length(Vec2 a) {
  return std::hypot(a.x, a.y);
}
inline Vec2 unit(Vec2 a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : Vec2{};
}

// What a wall is made of, which decides how it is drawn.
enum class WallKind {
  Wall,    // concrete wall
  Kerb,    // painted kerb
  Island,  // closed kerb round a planted island
  Pillar,  // square concrete pillar
  Block,   // a solid block: a parked van that never moves
  Parked   // a parked car: a closed wall round its outline, drawn as a car
};

struct WallItem {
  WallKind kind = WallKind::Wall;
  std::vector<Vec2> points;  // polyline (Wall, Kerb), polygon (Island, Parked), centre (Pillar, Block)
  bool closed = false;       // the polyline closes on its first point
  bool arc = false;          // a curve: centre points[0], radius, angles from..to (degrees, clockwise from +x)
  double radius = 0, from = 0, to = 0;
  double round = 0;      // radius of the curve that replaces each corner; 0 for sharp corners
  double size = 0;       // Pillar: side length
  Vec2 half;             // Block: the record's width (half the upright side) and height (half across)
  int boxes = 0;         // the exact number of records the item must take; 0 = any
  bool props = false;    // its records carry the d, f, rest and sensor keys
  bool showLast = true;  // value of showLast in its records (levels 11 to 20)
  int line = 0;          // source line, for messages
};

struct Bay {
  Vec2 pos;
  double heading = 0;
};

// A row of painted bays that are only floor markings.
struct BayRow {
  Vec2 first;          // centre of the first bay
  double heading = 0;  // heading of a car parked in it
  int count = 1;
  Vec2 step;           // from one bay centre to the next
  bool closed = true;  // paint the end line at the nose end too
};

struct PaintLine {
  std::vector<Vec2> points;
  bool dashed = false;
  bool yellow = false;
};

struct PaintText {
  Vec2 pos;         // centre
  double size = 1;  // letter height, metres
  std::string text;
};

struct Hatch {
  Vec2 pos, size;  // top-left corner and size
};

struct Finish {
  Vec2 pos;           // centre
  double length = 0;  // across the lane
  double angle = 0;   // 0: the line runs along x; 90: along y
};

// One leg of the reference drive: the way the car's centre takes, driving
// forward or in reverse, toward the target of a stage. Used by drivegen.
struct RouteLeg {
  int stage = 1;
  bool reverse = false;
  std::vector<Vec2> points;
  double round = 4.0;  // radius the corners between the points are driven at, metres
  int line = 0;
};

// How a deck looks, from the `theme` line: the floor's tone, a painted band
// round the foot of each pillar, and what lies round the car park. Only the
// art changes; walls, bays and routes are the same whatever the theme.
enum class Surround { Street, Roofs, River, Underground };
struct Theme {
  std::string floor;  // palette name of the floor; empty: from `floor`
  std::string joint;  // palette name of the slab joints
  double jointAlpha = 0;
  std::string pillarBand;  // palette name of the band round each pillar; empty: none
  Surround around = Surround::Street;
};

struct LevelSource {
  int number = 0;
  std::string title;
  Vec2 size;          // the car park, metres
  bool deck = false;  // a concrete deck of a multi-storey car park, not asphalt
  Theme theme;
  int records = 0;  // the record count the walls are fitted to
  int parMs = 0;    // the par time, whole milliseconds; 0: none set
  Bay start;        // where the car starts
  Bay bays[2];      // parcare1, parcare2
  bool hasBay[2] = {false, false};
  std::vector<Vec2> arrows[3];  // the arrow path of each stage
  Finish finish;
  bool hasFinish = false;
  std::vector<WallItem> walls;
  std::vector<BayRow> rows;
  std::vector<PaintLine> lines;
  std::vector<PaintText> texts;
  std::vector<Hatch> hatches;
  std::vector<RouteLeg> route;
  // Legs marked `par`: the par drive's own way through a stage where the
  // reference drive's way costs too much life at any brisk pace.
  std::vector<RouteLeg> parRoute;
};

// A route's points with each corner replaced by a circular arc of radius r
// (smaller where the straight parts are short), sampled every 0.3 m: the way
// a car can actually be driven.
std::vector<Vec2> roundedRoute(const std::vector<Vec2>& points, double r);

// The way of a stage as its arrows show it: from `from` along every leg of
// the stage's route, corners rounded.
std::vector<Vec2> stageWay(const LevelSource& level, int stage, Vec2 from);

class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses one level source; `origin` names it in messages. Throws SourceError
// naming the file, the line and what was wrong.
LevelSource parseLevelSource(const std::string& text, const std::string& origin);

// Generated files of the content tools.
// Reads a whole file; false when it cannot be read.
bool readFile(const std::filesystem::path& path, std::string& out);
enum class OutputState { Current, Stale, Written, Failed };
// With `check`, only compares `text` with the file (Current or Stale);
// otherwise writes the file when it differs (Current, Written or Failed).
OutputState updateOutput(const std::filesystem::path& path, const std::string& text, bool check);

}  // namespace levelgen
