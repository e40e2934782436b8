/*
 * Measures how hard a parking level is, from its geometry and from a recorded drive, and compares
 * and plots levels. measureLevel lays the wall list on a floor grid, searches it for ways between
 * the start, two bays and the finish, probes the room around each bay with rays, then plays the
 * reference drive through a headless App while a DriveWatch counts reversals; difficulty sums the
 * figures into one number. Distances are in metres with y pointing down, and art coordinates are
 * divided by PX to match. layoutOverlap works from the wall lists alone, and writePlot draws
 * figures measured beforehand.
 */
#include "LevelCheck.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <queue>
#include <sstream>

#include "app/App.h"
#include "code/Car.h"
#include "code/LevelRun.h"
#include "code/Main.h"
#include "levelgen/LevelSource.h"
#include "platform/Graphic.h"
#include "platform/Renderer.h"
#include "platform/Stage.h"

namespace levelcheck {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PX = 30;      // level pixels per metre
constexpr double CELL = 0.05;  // grid of the free floor, metres

struct P {
  double x = 0, y = 0;
};
P operator+(P a, P b) {
  return {a.x + b.x, a.y + b.y};
}
P operator-(P a, P b) {
  return {a.x - b.x, a.y - b.y};
}
P operator*(P a, double k) {
  return {a.x * k, a.y * k};
}
double dot(P a, P b) {
  return a.x * b.x + a.y * b.y;
}

// One wall record as the game builds it: centre, the unit axes of its length
// and thickness, half-extents.
struct Wall {
  P c, u, v;
  double hu = 0, hv = 0;
};

// Leaves error untouched on success. The list can be empty either way, so error is what tells a
// failure from a level without walls.
std::vector<Wall> readWalls(const std::string& root, int n, std::string& error) {
  std::string text;
  std::vector<Wall> out;
  if (!levelgen::readFile(root + "/levels/level" + std::to_string(n) + ".json", text)) {
    error = "no wall list";
    return out;
  }
  // With exceptions off, malformed text yields a discarded value, which is not an array, so the
  // check below covers both broken JSON and a wrong top level.
  const auto list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) {
    error = "the wall list is not a list";
    return out;
  }
  for (const auto& r : list) {
    if (r.value("type", "") != "rectangle") continue;
    // The length axis is a quarter turn on from the stored rotation: at rotation 0, u is (0, 1)
    // and v is (-1, 0), so width runs down the level and height across it.
    const double a = r.value("rotation", 0.0) + PI / 2;
    Wall w;
    w.c = {r.value("x", 0.0), r.value("y", 0.0)};
    w.u = {std::cos(a), std::sin(a)};
    w.v = {-std::sin(a), std::cos(a)};
    // The stored width and height are taken as half-extents: a width of 3 makes a wall 6 m long.
    w.hu = r.value("width", 0.0);
    w.hv = r.value("height", 0.0);
    out.push_back(w);
  }
  return out;
}

// Projects the offset from the centre on the wall's own axes, so a turned wall needs no special
// case. Points on the border count as inside.
bool inside(const Wall& w, P p) {
  const P d = p - w.c;
  return std::abs(dot(d, w.u)) <= w.hu && std::abs(dot(d, w.v)) <= w.hv;
}

// Distance along the ray from p in unit direction d to the wall; infinity
// when it misses.
double rayHit(const Wall& w, P p, P d) {
  const P o = p - w.c;
  // The ray is clipped against one pair of parallel faces at a time, and t0 to t1 is the stretch
  // within both. Starting t0 at 0 makes a start inside the wall return 0 and rules out walls
  // behind. A wall centred 5 m ahead with half-extent 1 gives a = 4 and b = 6, and the result is
  // 4.
  double t0 = 0, t1 = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 2; ++k) {
    const P axis = k ? w.v : w.u;
    const double h = k ? w.hv : w.hu;
    const double os = dot(o, axis), ds = dot(d, axis);
    // A ray parallel to these faces would divide by zero below. It misses if it starts outside the
    // pair; otherwise this axis sets no limit.
    if (std::abs(ds) < 1e-12) {
      if (std::abs(os) > h) return std::numeric_limits<double>::infinity();
      continue;
    }
    double a = (-h - os) / ds, b = (h - os) / ds;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return std::numeric_limits<double>::infinity();
  }
  return t0;
}

// The walls on a grid over the car park, with each free cell's distance to
// the nearest wall.
class FloorGrid {
 public:
  // The grid starts at the level's origin, so width and height are the car park's right and bottom
  // edges. Distances are computed once, here, and do not follow later changes to the walls.
  FloorGrid(const std::vector<Wall>& walls, double width, double height)
      : nx_(static_cast<int>(std::ceil(width / CELL))), ny_(static_cast<int>(std::ceil(height / CELL))) {
    blocked_.assign(static_cast<std::size_t>(nx_ * ny_), 0);
    for (const Wall& w : walls) {
      // The box's extent on the grid, then each cell centre tested.
      double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
      for (int su : {-1, 1})
        for (int sv : {-1, 1}) {
          const P c = w.c + w.u * (su * w.hu) + w.v * (sv * w.hv);
          x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
      // Clamping to the grid lets a wall reach past the car park without writing outside blocked_.
      for (int j = std::max(0, cellOf(y0)); j <= std::min(ny_ - 1, cellOf(y1)); ++j)
        for (int i = std::max(0, cellOf(x0)); i <= std::min(nx_ - 1, cellOf(x1)); ++i)
          if (inside(w, centre(i, j))) blocked_[index(i, j)] = 1;
    }
    distanceTransform();
  }

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  // Row by row. bottleneck and shortestWay turn the index back into i and j with % and / by nx, so
  // all three must change together.
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(j * nx_ + i); }
  P centre(int i, int j) const { return {(i + 0.5) * CELL, (j + 0.5) * CELL}; }
  static int cellOf(double m) { return static_cast<int>(std::floor(m / CELL)); }
  bool valid(int i, int j) const { return i >= 0 && j >= 0 && i < nx_ && j < ny_; }
  // Cells off the grid count as blocked, which lets the searches step to a neighbour without a
  // bounds check of their own.
  bool blocked(int i, int j) const { return !valid(i, j) || blocked_[index(i, j)]; }
  // Metres from the cell centre to the nearest wall cell (or the grid's edge).
  double clearance(int i, int j) const { return valid(i, j) ? dist_[index(i, j)] : 0; }

 private:
  // Exact Euclidean distance transform (Felzenszwalb and Huttenlocher), in
  // cells, of the blocked cells and everything beyond the grid.
  void distanceTransform() {
    // Large but finite, because the difference of two real infinities would be NaN. The crossings
    // computed below stay smaller in size, so s <= z[0] does not hold and k does not drop below 0.
    const double INF = 1e12;
    std::vector<double> f(static_cast<std::size_t>(nx_ * ny_));
    for (int j = 0; j < ny_; ++j)
      for (int i = 0; i < nx_; ++i) {
        // The grid's own border counts as a wall: the car park ends there.
        const bool edge = i == 0 || j == 0 || i == nx_ - 1 || j == ny_ - 1;
        f[index(i, j)] = blocked_[index(i, j)] || edge ? 0 : INF;
      }
    // Sets d[q] to the smallest (q - p)^2 + g[p] over all p. v holds the positions whose parabolas
    // form the lower envelope and z the borders between them, hence n + 1 entries. The input is
    // copied to g first because set writes to the array get reads.
    auto pass = [&](int n, auto get, auto set) {
      std::vector<double> g(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n)), z(n + 1);
      std::vector<int> v(static_cast<std::size_t>(n));
      for (int q = 0; q < n; ++q) g[q] = get(q);
      int k = 0;
      v[0] = 0;
      z[0] = -INF;
      z[1] = INF;
      for (int q = 1; q < n; ++q) {
        // Where the parabola of q crosses the last one kept. If that is at or before the point
        // where the last one takes over, the last one is nowhere lowest and is dropped. With g = 0
        // at positions 0 and 4, s is 16 / 8 = 2, halfway.
        double s = ((g[q] + q * q) - (g[v[k]] + v[k] * v[k])) / (2.0 * q - 2.0 * v[k]);
        while (s <= z[k]) {
          --k;
          s = ((g[q] + q * q) - (g[v[k]] + v[k] * v[k])) / (2.0 * q - 2.0 * v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = INF;
      }
      // The envelope runs from left to right, so k only moves forward and the pass stays linear in
      // n.
      k = 0;
      for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = (q - v[k]) * (q - v[k]) + g[v[k]];
      }
      for (int q = 0; q < n; ++q) set(q, d[q]);
    };
    // Columns first, then rows over the column results. Squared distances add up across the two
    // axes, so f must stay squared until both passes are done.
    for (int i = 0; i < nx_; ++i)
      pass(
          ny_, [&](int q) { return f[index(i, q)]; }, [&](int q, double d) { f[index(i, q)] = d; });
    for (int j = 0; j < ny_; ++j)
      pass(
          nx_, [&](int q) { return f[index(q, j)]; }, [&](int q, double d) { f[index(q, j)] = d; });
    dist_.resize(f.size());
    // A squared distance of 9 becomes 3 cells, or 0.15 m.
    for (std::size_t k = 0; k < f.size(); ++k) dist_[k] = std::sqrt(f[k]) * CELL;
  }

  int nx_, ny_;
  std::vector<unsigned char> blocked_;
  std::vector<double> dist_;
};

// A pose of a car in the level: centre (metres) and heading (radians,
// clockwise, 0 facing up).
struct Pose {
  P c;
  double heading = 0;
  // Heading 0 gives (0, -1), which is up as y grows downwards; a quarter turn gives (1, 0).
  P nose() const { return {std::sin(heading), -std::cos(heading)}; }
  P right() const { return {std::cos(heading), std::sin(heading)}; }
};

// The floor round a place a car stands (the start, a bay) is not a passage:
// the room there is measured for itself.
struct Zone {
  Pose pose;
  double halfAlong = 0, halfAcross = 0;
  // Measured along the pose's own axes, so the rectangle turns with the car.
  bool contains(P p) const {
    const P d = p - pose.c;
    return std::abs(dot(d, pose.nose())) <= halfAlong && std::abs(dot(d, pose.right())) <= halfAcross;
  }
};

// Means no limit inside a zone, yet stays an ordinary number for std::min. measureLevel caps it
// with ROOM_CAP before it becomes a width.
constexpr double INFINITE_CLEARANCE = 1e6;

double clearanceAt(const FloorGrid& g, const std::vector<Zone>& zones, int i, int j) {
  // Walls are tested before zones, so a zone lifts the limit on free floor but does not open a way
  // through a wall.
  if (g.blocked(i, j)) return 0;
  const P p = g.centre(i, j);
  for (const Zone& z : zones)
    if (z.contains(p)) return INFINITE_CLEARANCE;
  return g.clearance(i, j);
}

// The four straight steps come first, then the diagonals; shortestWay tells them apart by d < 4.
const int DI[8] = {1, -1, 0, 0, 1, 1, -1, -1}, DJ[8] = {0, 0, 1, -1, 1, -1, 1, -1};

// The widest way from a to b: the largest clearance c such that a way of
// cells with at least c from every wall joins them (a best-first search on
// the bottleneck).
double bottleneck(const FloorGrid& g, const std::vector<Zone>& zones, P a, P b) {
  const int ai = FloorGrid::cellOf(a.x), aj = FloorGrid::cellOf(a.y);
  const int bi = FloorGrid::cellOf(b.x), bj = FloorGrid::cellOf(b.y);
  // A stop off the grid gives 0, the same as no way at all.
  if (!g.valid(ai, aj) || !g.valid(bi, bj)) return 0;
  // -1 marks a cell not reached yet. It lies below the clearance 0 of the grid's edge cells, so
  // those can still be entered.
  std::vector<double> best(static_cast<std::size_t>(g.nx() * g.ny()), -1);
  std::priority_queue<std::pair<double, std::size_t>> open;
  const std::size_t start = g.index(ai, aj), goal = g.index(bi, bj);
  best[start] = clearanceAt(g, zones, ai, aj);
  open.push({best[start], start});
  while (!open.empty()) {
    // Widest first: a step can only keep or lower c, so the goal's value is final when it is
    // popped. Of two ways whose tightest cells have 0.9 and 1.1, the result is 1.1, however long
    // that way is.
    const auto [c, k] = open.top();
    open.pop();
    // The queue cannot update an entry, so a cell is pushed again when its value improves and the
    // outdated entry is skipped here.
    if (c < best[k]) continue;
    if (k == goal) return c;
    const int i = static_cast<int>(k) % g.nx(), j = static_cast<int>(k) / g.nx();
    for (int d = 0; d < 8; ++d) {
      const int ni = i + DI[d], nj = j + DJ[d];
      if (g.blocked(ni, nj)) continue;
      const double nc = std::min(c, clearanceAt(g, zones, ni, nj));
      const std::size_t nk = g.index(ni, nj);
      if (nc > best[nk]) {
        best[nk] = nc;
        open.push({nc, nk});
      }
    }
  }
  return 0;
}

// The shortest way from a to b through cells with at least `clear` metres
// from every wall (Dijkstra on the 8-neighbour grid); metres, or -1 when
// there is none.
double shortestWay(const FloorGrid& g, const std::vector<Zone>& zones, P a, P b, double clear) {
  const int ai = FloorGrid::cellOf(a.x), aj = FloorGrid::cellOf(a.y);
  const int bi = FloorGrid::cellOf(b.x), bj = FloorGrid::cellOf(b.y);
  if (!g.valid(ai, aj) || !g.valid(bi, bj)) return -1;
  std::vector<double> dist(static_cast<std::size_t>(g.nx() * g.ny()), std::numeric_limits<double>::infinity());
  using Item = std::pair<double, std::size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  const std::size_t start = g.index(ai, aj), goal = g.index(bi, bj);
  // The start cell is not tested against clear, but each cell entered later is, the goal included.
  dist[start] = 0;
  open.push({0, start});
  while (!open.empty()) {
    const auto [d0, k] = open.top();
    open.pop();
    if (d0 > dist[k]) continue;
    if (k == goal) return d0;
    const int i = static_cast<int>(k) % g.nx(), j = static_cast<int>(k) / g.nx();
    for (int d = 0; d < 8; ++d) {
      const int ni = i + DI[d], nj = j + DJ[d];
      if (g.blocked(ni, nj) || clearanceAt(g, zones, ni, nj) < clear) continue;
      // 0.05 m for a straight step, about 0.071 m for a diagonal one.
      const double nd = d0 + (d < 4 ? CELL : CELL * std::sqrt(2.0));
      const std::size_t nk = g.index(ni, nj);
      if (nd < dist[nk]) {
        dist[nk] = nd;
        open.push({nd, nk});
      }
    }
  }
  return -1;
}

// The free floor beside a car of this size standing at the pose: along each
// of its four sides, the nearest wall straight out from it.
Room roomAround(const std::vector<Wall>& walls, const Pose& pose, const CarSize& car) {
  Room room;
  const P f = pose.nose(), r = pose.right();
  // Casts rays from 21 points on one side of the car. Returns the shortest, at most ROOM_CAP, and
  // sets tight to the mean of 1 - d, where rays of 1 m or more count 0. A wall 0.4 m off along the
  // whole side gives 0.6, along about half of it 0.3.
  auto side = [&](P out, P along, double offset, double half, double& tight) {
    double nearest = ROOM_CAP, sum = 0;
    constexpr int SAMPLES = 21;
    for (int k = 0; k < SAMPLES; ++k) {
      // The points run from -half to +half inclusive, so both corners are probed.
      const P from = pose.c + out * offset + along * (-half + 2 * half * k / (SAMPLES - 1));
      double d = ROOM_CAP;
      for (const Wall& w : walls) d = std::min(d, rayHit(w, from, out));
      nearest = std::min(nearest, d);
      sum += std::max(0.0, 1 - d);
    }
    tight = sum / SAMPLES;
    return nearest;
  };
  // The flanks lie half a width out and are sampled along the length; for the two ends it is the
  // other way round.
  room.right = side(r, f, car.halfWidth, car.halfLength, room.tightRight);
  room.left = side(r * -1, f, car.halfWidth, car.halfLength, room.tightLeft);
  room.ahead = side(f, r, car.halfLength, car.halfWidth, room.tightAhead);
  room.behind = side(f * -1, r, car.halfLength, car.halfWidth, room.tightBehind);
  return room;
}

Pose poseOf(const ts::Graphic& g) {
  return {{g.x / PX, g.y / PX}, g.rotation() * PI / 180};
}

// Watches the reference drive tick by tick: how often it sets off in
// reverse, and in which stage.
class DriveWatch {
 public:
  explicit DriveWatch(Main& main) : main_(main) {}
  void tick() {
    // Ticks do not count until the car has its body and canShowResults is set.
    if (!main_.run->masina || !main_.run->masina->bodyB || !main_.run->canShowResults) return;
    const b2Body* b = main_.run->masina->bodyB;
    const double h = b->GetAngle();
    // The velocity projected on the nose direction, as in Pose::nose: positive forwards, negative
    // in reverse.
    const double v = b->GetLinearVelocity().x * std::sin(h) - b->GetLinearVelocity().y * std::cos(h);
    // A change of direction counts once the car is under way the other
    // way, so a rock on the spot does not.
    constexpr double UNDER_WAY = 0.3;
    // direction_ starts at 0, so setting off backwards at the very start counts too. Speeds of
    // 0.5, -0.1, 0.4 and -0.6 count one reversal, since -0.1 leaves the direction as it was.
    if (v < -UNDER_WAY && direction_ >= 0) {
      direction_ = -1;
      ++reverses;
    } else if (v > UNDER_WAY && direction_ <= 0) {
      direction_ = 1;
    }
    if (main_.run->parkingNumber != stage_) {
      // The stage just done was reached in the direction driven last.
      if (stage_ >= 1 && stage_ <= 2) reachedInReverse[stage_ - 1] = direction_ < 0;
      stage_ = main_.run->parkingNumber;
    }
  }
  int reverses = 0;
  bool reachedInReverse[2] = {false, false};

 private:
  Main& main_;
  int direction_ = 0;
  int stage_ = 1;
};

}  // namespace

// Each model is a frame of the actor, and its size is half the spread of the points p1 to p8: 60
// px apart gives 1 m. Without an actor the sizes keep their defaults.
std::array<CarSize, CARS> carSizes() {
  std::array<CarSize, CARS> out{};
  auto car = ts::Graphic::create("Masina");
  ts::Graphic* actor = car->child("actor");
  if (!actor) return out;
  for (int model = 1; model <= CARS; ++model) {
    actor->gotoAndStop(model);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int k = 1; k <= 8; ++k)
      if (const ts::Graphic* p = actor->child(std::string("p").append(std::to_string(k)))) {
        minX = std::min(minX, p->x), maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y), maxY = std::max(maxY, p->y);
      }
    out[static_cast<std::size_t>(model - 1)] = {(maxX - minX) / 2 / PX, (maxY - minY) / 2 / PX};
  }
  return out;
}

// A weighted sum, higher being harder; the other figures must be filled in first. Route 100, spare
// 1.5, tightness 0.5 in each of two bays, 2 reversals and time 60 give 5 + 1.5 + 2 + 2 + 3 = 13.5.
double difficulty(const LevelFigures& f, const std::array<CarSize, CARS>& cars) {
  (void)cars;
  const std::size_t largest = CARS - 1;
  double d = 0.05 * f.route;
  // Spare room of 2 m or more adds nothing, while a negative spare takes this term past 6.
  d += 3 * std::max(0.0, 2 - f.spare[largest]);
  for (const BayFigures& b : f.bays) {
    d += 2 * b.room[largest].tightness();
  }
  d += f.reverses;
  d += 0.05 * f.time;
  return d;
}

// Returns at the first step that fails, with error set and the later figures not filled in. The
// input files are read before the App is made, so a missing one does not start the game.
LevelFigures measureLevel(const std::string& root, int n) {
  LevelFigures f;
  f.level = n;
  const std::vector<Wall> walls = readWalls(root, n, f.error);
  if (!f.error.empty()) return f;
  std::string drive;
  if (!levelgen::readFile(root + "/levels/drives/level" + std::to_string(n) + ".txt", drive)) {
    f.error = "no reference drive";
    return f;
  }
  // The par time, from the level's source through the reader levelgen uses.
  const std::filesystem::path src =
      std::filesystem::path(root) / "levels" / "src" / ("level" + std::to_string(n) + ".txt");
  std::string source;
  if (!levelgen::readFile(src, source)) {
    f.error = "no level source";
    return f;
  }
  try {
    f.par = levelgen::parseLevelSource(source, src.string()).parMs / 1000.0;
  } catch (const levelgen::SourceError& e) {
    f.error = e.what();
    return f;
  }

  AppOptions o;
  o.headless = true;
  o.level = n;
  o.seed = 1;
  App app(o);
  Main& main = app.game();
  const std::array<CarSize, CARS> cars = carSizes();
  // The last model stands for the largest here and in difficulty, so the order of the models
  // matters.
  const CarSize& largest = cars[CARS - 1];

  // The places from the level art.
  auto art = ts::Graphic::create("Level" + std::to_string(n));
  const ts::Graphic* park = art->find("bg/park");
  const ts::Graphic* start = art->child("pozitieMasina");
  const ts::Graphic* bay1 = art->child("parcare1");
  const ts::Graphic* bay2 = art->child("parcare2");
  const ts::Graphic* finish = art->find("sageti3/finishline");
  if (!park || !start || !bay1 || !bay2 || !finish) {
    f.error = "the level art lacks its park, start, bays or finish line";
    return f;
  }
  const ts::Rect parkBox = park->getBounds(art.get());
  const ts::Rect line = finish->getBounds(art.get());
  const Pose places[3] = {poseOf(*start), poseOf(*bay1), poseOf(*bay2)};
  const P finishCentre{(line.x + line.width / 2) / PX, (line.y + line.height / 2) / PX};

  const FloorGrid grid(walls, parkBox.right() / PX, parkBox.bottom() / PX);
  std::vector<Zone> zones;
  // Sized for the largest car, with 1.5 m more at each end and 1 m more at each side.
  for (const Pose& p : places) zones.push_back({p, largest.halfLength + 1.5, largest.halfWidth + 1.0});

  const P stops[4] = {places[0].c, places[1].c, places[2].c, finishCentre};
  double narrowest = INFINITE_CLEARANCE;
  for (int leg = 0; leg < 3; ++leg) {
    // The clearance asked of shortestWay is at most neck, so it can follow the way bottleneck
    // found. With a half width of 0.9 and a neck of 0.7 it asks for 0.7.
    const double neck = bottleneck(grid, zones, stops[leg], stops[leg + 1]);
    narrowest = std::min(narrowest, neck);
    // The way a car's centre can take: its half width from the walls, or as
    // near as the narrowest gap allows.
    const double way = shortestWay(grid, zones, stops[leg], stops[leg + 1], std::min(largest.halfWidth, neck));
    if (way < 0) {
      f.error = "no way from stop " + std::to_string(leg) + " to the next";
      return f;
    }
    f.route += way;
  }
  // Clearance reaches from the middle of a gap to one wall, so the width is twice that: 1.4 gives
  // a passage of 2.8, and a car of half width 0.9 has 1.0 to spare.
  f.passage = 2 * std::min(narrowest, ROOM_CAP);
  for (int c = 0; c < CARS; ++c) f.spare[static_cast<std::size_t>(c)] = f.passage - 2 * cars[c].halfWidth;
  for (int b = 0; b < 2; ++b) {
    BayFigures& bay = f.bays[static_cast<std::size_t>(b)];
    for (int c = 0; c < CARS; ++c) bay.room[static_cast<std::size_t>(c)] = roomAround(walls, places[b + 1], cars[c]);
    const Room& r = bay.room[CARS - 1];
    // A side is walled when a wall stands within 1 m of half its length or more.
    auto walledSide = [](double tight, double nearest) { return nearest < 1 && tight >= 0.5 * (1 - nearest); };
    // A wall at distance nearest along half the side gives tight = 0.5 * (1 - nearest), so 0.3 at
    // 0.4 m. The test nearest < 1 is needed because an open side has tight 0, which would pass
    // once 1 - nearest is 0 or less.
    const bool left = walledSide(r.tightLeft, r.left), right = walledSide(r.tightRight, r.right);
    const bool ahead = walledSide(r.tightAhead, r.ahead), behind = walledSide(r.tightBehind, r.behind);
    bay.walled = left && right;
    // Both flags can hold at once, in a bay closed on all four sides.
    bay.parallel = ahead && behind && (left || right);
  }

  // The reference drive, tick by tick.
  DriveWatch watch(main);
  app.watchTicks({{}, [&watch] { watch.tick(); }});
  std::ostringstream out, err;
  ScriptRunner runner(app, out, err);
  app.addGameCommands(runner);
  std::istringstream in(drive);
  const int status = runner.run(in);
  // Reaching the end of the script is not enough: a win or congratulation screen must be up with
  // life left.
  const bool won = (main.winScreen.get() || main.congraScreen.get()) && main.run->life > 0;
  f.ok = status == ScriptRunner::OK && won;
  // The remaining figures are filled in even after a failed drive, so callers must look at ok
  // before relying on them.
  if (!f.ok) f.error = "the reference drive did not win: " + err.str();
  f.reverses = watch.reverses;
  for (int b = 0; b < 2; ++b) f.bays[static_cast<std::size_t>(b)].reversed = watch.reachedInReverse[b];
  f.time = main.run->gameTime / 1000;
  f.difficulty = difficulty(f, cars);
  art.reset();
  return f;
}

// Takes the values in level order. The result is 1 when they rise throughout, -1 when they fall
// throughout, and 0 for fewer than two values or when all are equal.
double rankCorrelation(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return 0;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<double> rank(n);
  for (std::size_t i = 0; i < n;) {
    // Equal values form the run i to j and share the mean of their ranks: 1, 3, 3, 5 get ranks 1,
    // 2.5, 2.5, 4, and a correlation of about 0.95.
    std::size_t j = i;
    while (j + 1 < n && values[order[j + 1]] == values[order[i]]) ++j;
    for (std::size_t k = i; k <= j; ++k) rank[order[k]] = (i + j) / 2.0 + 1;
    i = j + 1;
  }
  // Pearson's correlation of the ranks with the positions.
  double mr = 0, mp = 0;
  for (std::size_t i = 0; i < n; ++i) mr += rank[i], mp += static_cast<double>(i + 1);
  mr /= static_cast<double>(n), mp /= static_cast<double>(n);
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = rank[i] - mr, b = static_cast<double>(i + 1) - mp;
    sxy += a * b, sxx += a * a, syy += b * b;
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

namespace {

// The walls inside the car park on a grid of 1 m cells, the outer wall left
// out: the cells within 1.5 m of the walls' outer bounds do not count.
struct WallMap {
  int w = 0, h = 0;
  std::vector<unsigned char> cells;
  // Cells off the map read as free, which layoutOverlap relies on when it shifts one map against
  // the other.
  bool at(int i, int j) const {
    return i >= 0 && j >= 0 && i < w && j < h && cells[static_cast<std::size_t>(j * w + i)];
  }
};

WallMap wallMap(const std::string& root, int n) {
  std::string error;
  // The error is dropped here: an unreadable list gives an empty map.
  const std::vector<Wall> walls = readWalls(root, n, error);
  // The bounds come from the walls' centres, not their ends. Centres from 0 to 40 m give 37 cells,
  // the first one starting at 1.5 m.
  double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
  for (const Wall& w : walls)
    x0 = std::min(x0, w.c.x), x1 = std::max(x1, w.c.x), y0 = std::min(y0, w.c.y), y1 = std::max(y1, w.c.y);
  WallMap m;
  if (walls.empty()) return m;
  const double margin = 1.5;
  m.w = static_cast<int>(std::ceil(x1 - x0 - 2 * margin));
  m.h = static_cast<int>(std::ceil(y1 - y0 - 2 * margin));
  if (m.w <= 0 || m.h <= 0) return m;
  m.cells.assign(static_cast<std::size_t>(m.w * m.h), 0);
  // Marks the cells under each wall's centre line in steps of 0.1 m, leaving its thickness out.
  // The 1e-9 keeps the step at the far end despite rounding.
  for (const Wall& w : walls)
    for (double t = -w.hu; t <= w.hu + 1e-9; t += 0.1) {
      const P p = w.c + w.u * t;
      // A plain cast rounds towards 0 and would pull points up to 1 m outside the map into cell 0,
      // so floor comes first.
      const int i = static_cast<int>(std::floor(p.x - x0 - margin)),
                j = static_cast<int>(std::floor(p.y - y0 - margin));
      if (i >= 0 && j >= 0 && i < m.w && j < m.h) m.cells[static_cast<std::size_t>(j * m.w + i)] = 1;
    }
  return m;
}

}  // namespace

// Divides the walled cells both maps share by those walled in either, and keeps the best fit over
// mirrorings and shifts of up to 3 cells. With 40 and 50 walled cells, 30 of them shared, that is
// 30 / 60 = 0.5. Two empty maps give 0.
double layoutOverlap(const std::string& root, int a, int b) {
  const WallMap ma = wallMap(root, a), mb = wallMap(root, b);
  double best = 0;
  for (int mirror = 0; mirror < 4; ++mirror)
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy) {
        int both = 0, either = 0;
        // The loops reach 3 cells past the maps on each side, as far as the largest shift, so
        // either counts the whole union and no shift hides cells that do not match.
        const int w = std::max(ma.w, mb.w) + 3, h = std::max(ma.h, mb.h) + 3;
        for (int j = -3; j < h; ++j)
          for (int i = -3; i < w; ++i) {
            const bool inA = ma.at(i, j);
            int bi = i + dx, bj = j + dy;
            // Bit 1 mirrors b left to right and bit 2 top to bottom; both together make a half
            // turn.
            if (mirror & 1) bi = mb.w - 1 - bi;
            if (mirror & 2) bj = mb.h - 1 - bj;
            const bool inB = mb.at(bi, bj);
            both += inA && inB;
            either += inA || inB;
          }
        if (either) best = std::max(best, static_cast<double>(both) / either);
      }
  return best;
}

// Describes the plot as an art class in JSON and lets the game's own renderer draw it off screen.
// Returns false with error set when the palette cannot be read or something throws.
bool writePlot(const std::vector<LevelFigures>& levels, const std::string& pngPath, std::string& error) {
  constexpr int W = 900, H = 500;
  constexpr double left = 70, right = 30, top = 60, bottom = 60;
  double maxD = 1;
  for (const auto& l : levels) maxD = std::max(maxD, l.difficulty);
  // Rounded up to a multiple of 5 so that the top grid line falls on the frame: 12.3 becomes 15,
  // and the smallest scale is 5.
  maxD = std::ceil(maxD / 5) * 5;
  const double pw = W - left - right, ph = H - top - bottom;
  // Laid out for levels 1 to 20, each in the middle of a 40 px column: level 1 lands at x = 90,
  // level 20 at 850.
  auto px = [&](double level) { return left + (level - 0.5) / 20 * pw; };
  // Turns the scale over, as y grows downwards: 0 lands at y = 440 and maxD at 60.
  auto py = [&](double d) { return top + ph - d / maxD * ph; };
  nlohmann::json draw = nlohmann::json::array();
  draw.push_back({{"rect", {0, 0, W, H}}, {"fill", "$ink"}});
  draw.push_back({{"rect", {left, top, pw, ph}}, {"fill", "$inkSoft"}});
  auto text = [&](const std::string& s, double x, double y, double w, double size, const char* align,
                  const char* colour, bool bold = false) {
    draw.push_back({{"text", s},
                    {"box", {x, y, w, size * 1.4}},
                    {"size", size},
                    {"align", align},
                    {"color", colour},
                    {"bold", bold}});
  };
  for (double d = 0; d <= maxD + 1e-9; d += 5) {
    draw.push_back({{"line", {left, py(d), left + pw, py(d)}}, {"stroke", "$asphaltLight"}, {"width", 1}});
    text(std::to_string(static_cast<int>(d)), 0, py(d) - 9, left - 10, 13, "right", "$paint");
  }
  // The first and the second half of the levels on floors of their own.
  draw.push_back({{"line", {px(10.5), top, px(10.5), top + ph}}, {"stroke", "$concreteDark"}, {"width", 1}});
  nlohmann::json curve = nlohmann::json::array();
  for (const auto& l : levels) curve.push_back(px(l.level)), curve.push_back(py(l.difficulty));
  // curve holds x and y in turn, so 4 numbers are two points, the fewest that make a line.
  if (curve.size() >= 4) draw.push_back({{"line", curve}, {"stroke", "$accent"}, {"width", 3}, {"round", true}});
  for (const auto& l : levels) {
    draw.push_back({{"circle", {px(l.level), py(l.difficulty), 6}}, {"fill", l.ok ? "$accent" : "$stop"}});
    text(std::to_string(l.level), px(l.level) - 20, top + ph + 8, 40, 13, "center", "$paint");
  }
  std::vector<double> d;
  // Ranked in the order given, so the levels must come sorted by number for the title to be right.
  for (const auto& l : levels) d.push_back(l.difficulty);
  std::ostringstream title;
  title.precision(2);
  title << std::fixed << "Difficulty by level (rank correlation " << rankCorrelation(d) << ")";
  text(title.str(), left, 16, pw, 20, "left", "$white", true);
  text("level", left, H - 28, pw, 14, "center", "$paint");
  nlohmann::json doc = {{"classes", {{"LevelCheckPlot", {{"draw", draw}}}}}};
  try {
    ts::ArtLibrary art;
    std::string palette;
    const std::string palettePath = (ts::ArtLibrary::defaultAssetsDir() / "art" / "palette.json").string();
    if (!levelgen::readFile(palettePath, palette)) {
      error = "cannot read " + palettePath;
      return false;
    }
    art.loadText(palette, palettePath);
    art.loadText(doc.dump(), "the difficulty plot");
    // The library setting is global and points at the local art, so each way out from here on
    // clears it. It is set to null, not back to a library that was in place before.
    ts::Graphic::setLibrary(&art);
    ts::Stage stage;
    ts::Graphic& plot = stage.addChild(ts::Graphic::create("LevelCheckPlot"));
    auto renderer = ts::createOffscreenRenderer(W, H);
    const bool ok = renderer->screenshot(stage, pngPath, error);
    stage.removeChild(plot);
    ts::Graphic::setLibrary(nullptr);
    return ok;
  } catch (const std::exception& e) {
    ts::Graphic::setLibrary(nullptr);
    error = e.what();
    return false;
  }
}

}  // namespace levelcheck
