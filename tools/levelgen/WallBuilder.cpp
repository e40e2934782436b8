#include "WallBuilder.h"

#include <algorithm>
#include <cmath>

#include "JsonWriter.h"

namespace levelgen {
namespace {

// A straight run of wall that takes one or more boxes along it.
struct Piece {
  Vec2 a, b;
  int item = 0;
  int boxes = 1;
  bool flexible = true;  // may take more boxes when the count is fitted
};

int minimumBoxes(double len, bool chainLevel) {
  const double maxBox = 2 * (chainLevel ? CHAIN_PREFERRED_MAX_HALF : LONG_MAX_HALF);
  return std::max(1, static_cast<int>(std::ceil(len / maxBox - 1e-9)));
}

// Chords that replace the corner at v between the directions d1 (in) and d2
// (out), on a curve of radius r. Returns the points from the curve's start to
// its end; empty when the corner stays sharp.
std::vector<Vec2> cornerCurve(Vec2 v, Vec2 d1, Vec2 d2, double r, double room, bool chainLevel) {
  const double cosPhi = std::clamp(dot(d1, d2), -1.0, 1.0);
  const double phi = std::acos(cosPhi);  // how far the wall turns
  if (r <= 0 || phi < 1e-3 || phi > PI - 1e-3) return {};
  double t = r * std::tan(phi / 2);
  if (t > room) {  // the curve may take at most the room the straight parts leave
    t = room;
    r = t / std::tan(phi / 2);
  }
  // Chord count: chains want chords of 1.5 to 1.6 m; long-box levels about 1 m.
  int k = 1;
  if (chainLevel) {
    while (r * std::sin(phi / (2 * k)) > CHAIN_PREFERRED_MAX_HALF) ++k;
    if (r * std::sin(phi / (2 * k)) < CHAIN_MIN_HALF) {
      if (k == 1 || r * std::sin(phi / (2 * (k - 1))) > CHAIN_MAX_HALF) return {};
      --k;
    }
  } else {
    k = std::max(1, static_cast<int>(std::ceil(r * phi / 1.2)));
  }
  const Vec2 bis = unit(d2 - d1);
  const Vec2 c = v + bis * (r / std::cos(phi / 2));
  const Vec2 t1 = v - d1 * t, t2 = v + d2 * t;
  const double a1 = std::atan2(t1.y - c.y, t1.x - c.x);
  double sweep = std::atan2(t2.y - c.y, t2.x - c.x) - a1;
  while (sweep > PI) sweep -= 2 * PI;
  while (sweep < -PI) sweep += 2 * PI;
  std::vector<Vec2> pts;
  for (int i = 0; i <= k; ++i) {
    const double a = a1 + sweep * i / k;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  pts.front() = t1;
  pts.back() = t2;
  return pts;
}

// The path of a polyline item with its corners curved: a list of vertices,
// and for each stretch between two of them whether it is a curve chord.
struct Path {
  std::vector<Vec2> pts;
  std::vector<bool> chord;  // chord[i]: stretch pts[i] -> pts[i + 1] is part of a curve
  std::vector<bool> sharp;  // sharp[i]: pts[i] is a sharp joint between two straight stretches
};

Path curvedPath(const WallItem& item, bool chainLevel) {
  const auto& p = item.points;
  const std::size_t n = p.size();
  Path out;
  auto addPoint = [&](Vec2 v, bool chordAfter, bool sharp) {
    out.pts.push_back(v);
    out.chord.push_back(chordAfter);
    out.sharp.push_back(sharp);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const bool end = !item.closed && (i == 0 || i + 1 == n);
    if (end) {
      addPoint(p[i], false, false);
      continue;
    }
    const Vec2 prev = p[(i + n - 1) % n], next = p[(i + 1) % n];
    const double room = 0.5 * std::min(length(p[i] - prev), length(next - p[i]));
    auto curve = cornerCurve(p[i], unit(p[i] - prev), unit(next - p[i]), item.round, room, chainLevel);
    if (curve.empty()) {
      addPoint(p[i], false, true);
      continue;
    }
    for (std::size_t k = 0; k < curve.size(); ++k) addPoint(curve[k], k + 1 < curve.size(), false);
  }
  if (item.closed) {
    out.pts.push_back(out.pts.front());
    out.chord.push_back(false);
    out.sharp.push_back(out.sharp.front());
  }
  return out;
}

void polylinePieces(const WallItem& item, int index, bool chainLevel, std::vector<Piece>& pieces) {
  Path path = curvedPath(item, chainLevel);
  for (std::size_t i = 0; i + 1 < path.pts.size(); ++i) {
    Vec2 a = path.pts[i], b = path.pts[i + 1];
    if (length(b - a) < 1e-6) continue;
    const Vec2 d = unit(b - a);
    // At a sharp corner both stretches run on by half the wall's thickness,
    // so the corner is closed.
    if (path.sharp[i]) a = a - d * WALL_HALF_THICKNESS;
    if (path.sharp[i + 1]) b = b + d * WALL_HALF_THICKNESS;
    Piece piece{a, b, index, minimumBoxes(length(b - a), chainLevel), !path.chord[i]};
    if (path.chord[i]) piece.boxes = 1;
    pieces.push_back(piece);
  }
}

// A curve as a run of chords, one box each.
void arcPieces(const WallItem& item, int index, bool chainLevel, std::vector<Piece>& pieces,
               const std::string& origin) {
  const double sweep = (item.to - item.from) * PI / 180, r = item.radius;
  const double len = std::abs(sweep) * r;
  int k = 1;
  auto half = [&](int n) { return r * std::sin(std::abs(sweep) / (2 * n)); };
  if (chainLevel) {
    while (half(k) > CHAIN_PREFERRED_MAX_HALF) ++k;
    if (half(k) < CHAIN_MIN_HALF && k > 1 && half(k - 1) <= CHAIN_MAX_HALF) --k;
    if (half(k) < CHAIN_MIN_HALF - 1e-9)
      throw SourceError(origin + ":" + std::to_string(item.line) + ": the curve is too short for a chain of boxes");
  } else {
    k = std::max(1, static_cast<int>(std::ceil(len / 1.2)));
  }
  const Vec2 c = item.points[0];
  const double a0 = item.from * PI / 180;
  for (int i = 0; i < k; ++i) {
    const double t0 = a0 + sweep * i / k, t1 = a0 + sweep * (i + 1) / k;
    pieces.push_back({{c.x + r * std::cos(t0), c.y + r * std::sin(t0)},
                      {c.x + r * std::cos(t1), c.y + r * std::sin(t1)},
                      index,
                      1,
                      false});
  }
}

void pillarPieces(const WallItem& item, int index, bool chainLevel, std::vector<Piece>& pieces) {
  const Vec2 c = item.points[0];
  const double h = item.size / 2, e = h + WALL_HALF_THICKNESS;
  const Vec2 corners[4] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
  for (int i = 0; i < 4; ++i) {
    Vec2 a = corners[i], b = corners[(i + 1) % 4];
    const Vec2 d = unit(b - a);
    a = a - d * (e - h);
    b = b + d * (e - h);
    pieces.push_back({a, b, index, minimumBoxes(length(b - a), chainLevel), true});
  }
}

double normalizeRotation(double r) {
  while (r < ROTATION_MIN) r += PI;
  while (r >= ROTATION_MIN + PI) r -= PI;
  return r;
}

void pieceBoxes(const Piece& p, const WallItem& item, bool chainLevel, std::vector<Box>& out) {
  const double len = length(p.b - p.a);
  const Vec2 d = unit(p.b - p.a);
  double half = len / (2 * p.boxes);
  if (chainLevel) half = std::max(half, CHAIN_MIN_HALF);
  const double rotation = normalizeRotation(std::atan2(d.y, d.x) - PI / 2);
  for (int i = 0; i < p.boxes; ++i) {
    // Boxes are spread so the first and last end on the piece's ends; on a
    // chain that needs more boxes than fit end to end they overlap a little.
    const double along = p.boxes == 1 ? len / 2 : half + i * (len - 2 * half) / (p.boxes - 1);
    const Vec2 c = p.a + d * along;
    Box b;
    b.x = roundTo(c.x, 4);
    b.y = roundTo(c.y, 4);
    b.width = roundTo(half, 4);
    b.rotation = roundTo(rotation, 4);
    b.kind = item.kind;
    b.item = p.item;
    b.props = item.props;
    b.showLast = item.showLast;
    out.push_back(b);
  }
}

// Adds boxes, one at a time, to the flexible piece whose boxes are longest,
// until `extra` have been placed. Only pieces accepted by `take` are used.
template <class Take>
void spread(std::vector<Piece>& pieces, int extra, Take take) {
  for (; extra > 0; --extra) {
    Piece* best = nullptr;
    double bestLen = -1;
    for (auto& p : pieces) {
      if (!p.flexible || !take(p)) continue;
      const double boxLen = length(p.b - p.a) / p.boxes;
      if (boxLen > bestLen + 1e-9) best = &p, bestLen = boxLen;
    }
    if (!best) return;
    ++best->boxes;
  }
}

int boxCount(const std::vector<Piece>& pieces, int item = -1) {
  int n = 0;
  for (const auto& p : pieces)
    if (item < 0 || p.item == item) n += p.boxes;
  return n;
}

bool separated(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
  for (const auto* poly : {&a, &b})
    for (std::size_t i = 0; i < poly->size(); ++i) {
      const Vec2 e = (*poly)[(i + 1) % poly->size()] - (*poly)[i];
      const Vec2 n{-e.y, e.x};
      double minA = 1e18, maxA = -1e18, minB = 1e18, maxB = -1e18;
      for (auto p : a) minA = std::min(minA, dot(p, n)), maxA = std::max(maxA, dot(p, n));
      for (auto p : b) minB = std::min(minB, dot(p, n)), maxB = std::max(maxB, dot(p, n));
      if (maxA < minB || maxB < minA) return true;
    }
  return false;
}

}  // namespace

std::vector<Vec2> carFootprint(Vec2 centre, double headingDeg, double halfWidth, double halfLength) {
  const double h = headingDeg * PI / 180;
  const Vec2 f{std::sin(h) * halfLength, -std::cos(h) * halfLength};
  const Vec2 s{std::cos(h) * halfWidth, std::sin(h) * halfWidth};
  return {centre + f - s, centre + f + s, centre - f + s, centre - f - s};
}

bool overlaps(const std::vector<Vec2>& polygon, const Box& box) {
  return !separated(polygon, boxCorners(box));
}

void checkClearance(const LevelSource& level, const std::vector<Box>& boxes, const std::string& origin) {
  const struct {
    const char* what;
    Bay pose;
  } places[3] = {{"the start", level.start}, {"bay 1", level.bays[0]}, {"bay 2", level.bays[1]}};
  for (const auto& p : places) {
    const auto car = carFootprint(p.pose.pos, p.pose.heading, LARGEST_CAR_HALF_WIDTH, LARGEST_CAR_HALF_LENGTH);
    for (const auto& b : boxes)
      if (overlaps(car, b))
        throw SourceError(origin + ":" + std::to_string(level.walls[static_cast<std::size_t>(b.item)].line) +
                          ": this wall cuts into " + p.what + " (box at " + std::to_string(b.x) + ", " +
                          std::to_string(b.y) + ")");
  }
}

std::vector<Vec2> boxCorners(const Box& b) {
  const double a = b.rotation + PI / 2;
  const Vec2 u{std::cos(a) * b.width, std::sin(a) * b.width};
  const Vec2 v{-std::sin(a) * b.height, std::cos(a) * b.height};
  const Vec2 c{b.x, b.y};
  return {c - u - v, c + u - v, c + u + v, c - u + v};
}

std::vector<Vec2> roundedOutline(const WallItem& item, bool chainLevel) {
  Path p = curvedPath(item, chainLevel);
  if (item.closed && !p.pts.empty()) p.pts.pop_back();
  return p.pts;
}

std::vector<Box> buildWalls(const LevelSource& level, const std::string& origin, int* minimum) {
  const bool chainLevel = level.number <= 10;
  std::vector<Piece> pieces;
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < level.walls.size(); ++i) {
    const WallItem& w = level.walls[i];
    const int idx = static_cast<int>(i);
    if (w.kind == WallKind::Pillar)
      pillarPieces(w, idx, chainLevel, pieces);
    else if (w.arc)
      arcPieces(w, idx, chainLevel, pieces, origin);
    else if (w.kind != WallKind::Block)
      polylinePieces(w, idx, chainLevel, pieces);
  }
  auto fail = [&](int line, const std::string& what) {
    throw SourceError(origin + (line ? ":" + std::to_string(line) : std::string()) + ": " + what);
  };
  // Items with a fixed record count first; they take no more afterwards.
  for (std::size_t i = 0; i < level.walls.size(); ++i) {
    const WallItem& w = level.walls[i];
    if (w.boxes == 0 || w.kind == WallKind::Block) continue;
    const int idx = static_cast<int>(i);
    const int have = boxCount(pieces, idx);
    if (have > w.boxes)
      fail(w.line, "needs at least " + std::to_string(have) + " boxes, boxes=" + std::to_string(w.boxes));
    spread(pieces, w.boxes - have, [&](const Piece& p) { return p.item == idx; });
    if (boxCount(pieces, idx) != w.boxes) fail(w.line, "cannot take " + std::to_string(w.boxes) + " boxes");
    for (auto& p : pieces)
      if (p.item == idx) p.flexible = false;
  }
  int blocks = 0;
  for (const auto& w : level.walls) blocks += w.kind == WallKind::Block;
  const int have = boxCount(pieces) + blocks;
  if (minimum) *minimum = have;
  if (have > level.records)
    fail(0, "the walls need at least " + std::to_string(have) + " records, the level has " +
                std::to_string(level.records));
  spread(pieces, level.records - have, [](const Piece&) { return true; });
  if (boxCount(pieces) + blocks != level.records) fail(0, "no wall can take more boxes to reach the record count");

  for (std::size_t i = 0; i < level.walls.size(); ++i) {
    const WallItem& w = level.walls[i];
    if (w.kind == WallKind::Block) {
      Box b;
      b.x = roundTo(w.points[0].x, 4);
      b.y = roundTo(w.points[0].y, 4);
      b.width = w.half.x;  // along the box's own x, which the game turns upright
      b.height = w.half.y;
      b.rotation = 0;
      b.kind = w.kind;
      b.item = static_cast<int>(i);
      b.props = w.props;
      b.showLast = w.showLast;
      boxes.push_back(b);
      continue;
    }
    for (const auto& p : pieces)
      if (p.item == static_cast<int>(i)) pieceBoxes(p, w, chainLevel, boxes);
  }
  return boxes;
}

}  // namespace levelgen
