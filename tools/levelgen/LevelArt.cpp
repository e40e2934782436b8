#include "LevelArt.h"

#include <cmath>
#include <string>

namespace levelgen {
namespace {

double px(double metres) {
  return roundTo(metres * PX, 1);
}

Json point(Vec2 m) {
  return Json::array({px(m.x), px(m.y)});
}

Json polygon(const std::vector<Vec2>& pts, Vec2 offsetPx = {}) {
  Json a = Json::array();
  for (const auto& p : pts) {
    a.push_back(roundTo(px(p.x) + offsetPx.x, 1));
    a.push_back(roundTo(px(p.y) + offsetPx.y, 1));
  }
  return a;
}

Vec2 nose(double headingDeg) {
  const double h = headingDeg * PI / 180;
  return {std::sin(h), -std::cos(h)};
}
Vec2 side(double headingDeg) {
  const double h = headingDeg * PI / 180;
  return {std::cos(h), std::sin(h)};
}
Vec2 add(Vec2 a, Vec2 b, double k = 1) {
  return {a.x + b.x * k, a.y + b.y * k};
}

void floor(const LevelSource& level, Json& draw) {
  const Theme& t = level.theme;
  const std::string fill = !t.floor.empty() ? t.floor : level.deck ? "$concreteDark" : "$asphalt";
  draw.push_back({{"rect", {0, 0, px(level.size.x), px(level.size.y)}}, {"fill", fill}});
  // Faint joints of the floor slabs, every 5 m, kept a pixel inside the edge
  // so the background measures exactly the car park's size.
  const double right = px(level.size.x) - 1, bottom = px(level.size.y) - 1;
  const std::string joint = !t.floor.empty() ? t.joint : level.deck ? "$inkSoft" : "$asphaltLight";
  const double jointAlpha = !t.floor.empty() ? t.jointAlpha : level.deck ? 0.3 : 0.5;
  for (double x = 5; x < level.size.x; x += 5)
    draw.push_back({{"line", {px(x), 1, px(x), bottom}}, {"stroke", joint}, {"width", 2}, {"alpha", jointAlpha}});
  for (double y = 5; y < level.size.y; y += 5)
    draw.push_back({{"line", {1, px(y), right, px(y)}}, {"stroke", joint}, {"width", 2}, {"alpha", jointAlpha}});
}

void hatches(const LevelSource& level, Json& draw) {
  for (const auto& h : level.hatches) {
    const double x0 = px(h.pos.x), y0 = px(h.pos.y), w = px(h.size.x), hh = px(h.size.y);
    draw.push_back({{"rect", {x0, y0, w, hh}}, {"stroke", "$accent"}, {"width", 3}, {"alpha", 0.7}});
    // Diagonal stripes x - y = c, clipped to the rectangle.
    for (double c = -hh + 15; c < w; c += 24) {
      const double ax = std::max(c, 0.0), ay = ax - c;
      const double bx = std::min(c + hh, w), by = bx - c;
      draw.push_back({{"line", {roundTo(x0 + ax, 1), roundTo(y0 + ay, 1), roundTo(x0 + bx, 1), roundTo(y0 + by, 1)}},
                      {"stroke", "$accent"},
                      {"width", 3},
                      {"alpha", 0.55}});
    }
  }
}

// A row of painted bays. In an angled row the bays are parallelograms: the
// side lines run along the bays, the end lines along the row, and each side
// line is long enough for a car-sized rectangle to fit between two of them.
void bayRows(const LevelSource& level, Json& draw) {
  for (const auto& r : level.rows) {
    const Vec2 f = nose(r.heading);
    Vec2 s = side(r.heading);
    if (r.step.x * s.x + r.step.y * s.y < 0) s = {-s.x, -s.y};  // across the bays, the way the row runs
    const double skew = -(r.step.x * f.x + r.step.y * f.y);     // how far each bay sits forward of the last
    const double lo = std::min(skew, 0.0), hi = std::max(skew, 0.0);
    for (int i = 0; i < r.count; ++i) {
      const Vec2 c = add(r.first, r.step, i);
      const Vec2 left = add(c, s, -1.3), right = add(c, s, 1.3);
      const Vec2 backL = add(left, f, -2.6 + lo), frontL = add(left, f, 2.6 + hi);
      const Vec2 backR = add(right, f, -2.6 - hi), frontR = add(right, f, 2.6 - lo);
      Json line = r.closed ? polygon({backL, frontL, frontR, backR}) : polygon({backL, frontL});
      draw.push_back({{"line", line}, {"stroke", "$paint"}, {"width", 3}, {"alpha", 0.85}});
      if (!r.closed)
        draw.push_back({{"line", polygon({backR, frontR})}, {"stroke", "$paint"}, {"width", 3}, {"alpha", 0.85}});
    }
  }
}

void paintLines(const LevelSource& level, Json& draw) {
  for (const auto& l : level.lines) {
    const char* colour = l.yellow ? "$accent" : "$paint";
    if (!l.dashed) {
      draw.push_back({{"line", polygon(l.points)}, {"stroke", colour}, {"width", 3}, {"alpha", 0.85}});
      continue;
    }
    for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
      const Vec2 a = l.points[i], b = l.points[i + 1];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      const Vec2 d{(b.x - a.x) / len, (b.y - a.y) / len};
      for (double t = 0; t < len; t += 2.0)
        draw.push_back({{"line", polygon({add(a, d, t), add(a, d, std::min(t + 1.0, len))})},
                        {"stroke", colour},
                        {"width", 3},
                        {"alpha", 0.8}});
    }
  }
  for (const auto& t : level.texts) {
    const double h = px(t.size), w = h * 0.8 * static_cast<double>(t.text.size()) + h;
    draw.push_back(
        {{"text", t.text},
         {"box",
          {roundTo(px(t.pos.x) - w / 2, 1), roundTo(px(t.pos.y) - h * 0.6, 1), roundTo(w, 1), roundTo(h * 1.2, 1)}},
         {"size", h},
         {"bold", true},
         {"align", "center"},
         {"color", "$paint"},
         {"alpha", 0.7}});
  }
}

bool inside(const std::vector<Vec2>& poly, Vec2 p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

double edgeDistance(const std::vector<Vec2>& poly, Vec2 p) {
  double best = 1e9;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[j], b = poly[i];
    const Vec2 ab{b.x - a.x, b.y - a.y};
    const double l2 = ab.x * ab.x + ab.y * ab.y;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(p.x - a.x - ab.x * t, p.y - a.y - ab.y * t));
  }
  return best;
}

// A parked car inside the wall round its outline: its roof and windows, the
// wall itself drawn as its body.
void parkedCar(const WallItem& w, Json& draw) {
  const Vec2 a = w.points[0], b = w.points[1], c = w.points[2];
  const Vec2 across{(b.x - a.x) / 1.8, (b.y - a.y) / 1.8}, back{(c.x - b.x) / 4.4, (c.y - b.y) / 4.4};
  const Vec2 centre{(a.x + c.x) / 2, (a.y + c.y) / 2};
  // A rectangle of the car: from `from` to `to` metres along it (nose at
  // -2.2), `half` metres either side of its middle.
  auto part = [&](double from, double to, double half) {
    std::vector<Vec2> p;
    for (auto [t, s] : {std::pair{from, -half}, {from, half}, {to, half}, {to, -half}})
      p.push_back({centre.x + back.x * t + across.x * s, centre.y + back.y * t + across.y * s});
    return polygon(p);
  };
  draw.push_back({{"poly", part(-2.2, 2.2, 0.9)}, {"fill", "$skyDark"}});
  draw.push_back({{"poly", part(-1.0, 1.3, 0.72)}, {"fill", "$sky"}});
  draw.push_back({{"poly", part(-1.25, -0.7, 0.7)}, {"fill", "$inkSoft"}});
  draw.push_back({{"poly", part(1.25, 1.6, 0.7)}, {"fill", "$inkSoft"}});
  draw.push_back({{"poly", part(-2.15, -1.95, 0.75)}, {"fill", "$accentLight"}, {"alpha", 0.8}});
}

// Planted islands and the tops of pillars: what lies inside a closed wall.
void fills(const LevelSource& level, Json& draw) {
  const bool chain = level.number <= 10;
  for (const auto& w : level.walls) {
    if (w.kind == WallKind::Island) {
      const auto outline = roundedOutline(w, chain);
      draw.push_back({{"poly", polygon(outline)}, {"fill", "$goDark"}});
      // Shrubs on a staggered grid, clear of the kerb.
      double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
      for (auto p : outline)
        minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
      int row = 0;
      for (double y = minY + 0.6; y < maxY; y += 1.1, ++row)
        for (double x = minX + 0.6 + (row % 2) * 0.7; x < maxX; x += 1.4) {
          if (!inside(outline, {x, y}) || edgeDistance(outline, {x, y}) < 0.55) continue;
          draw.push_back({{"circle", {px(x), px(y), 11}}, {"fill", "$go"}, {"stroke", "$goDark"}, {"width", 2}});
          draw.push_back({{"circle", {px(x) - 3, px(y) - 3, 4}}, {"fill", "$accentLight"}, {"alpha", 0.35}});
        }
    } else if (w.kind == WallKind::Parked) {
      parkedCar(w, draw);
    } else if (w.kind == WallKind::Pillar) {
      const double e = w.size / 2 + WALL_HALF_THICKNESS;
      const Vec2 c = w.points[0];
      draw.push_back({{"rect", {px(c.x - e) + 3, px(c.y - e) + 5, px(2 * e), px(2 * e)}}, {"fill", "$shadow"}});
      draw.push_back({{"rect", {px(c.x - e), px(c.y - e), px(2 * e), px(2 * e)}}, {"fill", "$concreteDark"}});
    }
  }
}

// A painted band round the foot of each pillar, over its walls, when the
// level's theme asks for one.
void pillarBands(const LevelSource& level, Json& draw) {
  if (level.theme.pillarBand.empty()) return;
  for (const auto& w : level.walls) {
    if (w.kind != WallKind::Pillar) continue;
    const double e = w.size / 2 + WALL_HALF_THICKNESS;
    const Vec2 c = w.points[0];
    const double x = px(c.x - e), y = px(c.y - e), s = px(2 * e);
    draw.push_back({{"rect", {x + 3, y + 3, s - 6, s - 6}}, {"stroke", level.theme.pillarBand}, {"width", 6}});
    draw.push_back({{"rect", {x, y, s, s}}, {"stroke", "$ink"}, {"width", 2}});
  }
}

const char* outlineColour(WallKind k, bool deck) {
  return k == WallKind::Wall && !deck ? "$concreteDark" : "$ink";
}
const char* fillColour(WallKind k) {
  switch (k) {
    case WallKind::Wall:
      return "$concrete";
    case WallKind::Pillar:
      return "$concrete";
    case WallKind::Parked:
      return "$skyDark";
    default:
      return "$accent";
  }
}

void parkedVan(const Box& b, Json& draw) {
  // The block stands upright: across x it is 2 * height, along y 2 * width.
  const double x = px(b.x - b.height), y = px(b.y - b.width), w = px(2 * b.height), h = px(2 * b.width);
  draw.push_back({{"rect", {x + 3, y + 5, w, h}}, {"radius", 6}, {"fill", "$shadow"}});
  draw.push_back(
      {{"rect", {x, y, w, h}}, {"radius", 6}, {"fill", "$paint"}, {"stroke", "$concreteDark"}, {"width", 2}});
  const double glassY = y + h * 0.1;
  draw.push_back({{"rect", {x + w * 0.12, glassY, w * 0.76, h * 0.12}}, {"radius", 4}, {"fill", "$inkSoft"}});
  draw.push_back({{"rect", {x + w * 0.12, y + h * 0.28, w * 0.76, h * 0.64}},
                  {"radius", 3},
                  {"fill", "$white"},
                  {"stroke", "$concrete"},
                  {"width", 1}});
  for (int i = 1; i < 4; ++i) {
    const double ly = y + h * (0.28 + 0.16 * i);
    draw.push_back({{"line", {x + w * 0.16, ly, x + w * 0.84, ly}}, {"stroke", "$concrete"}, {"width", 1}});
  }
  draw.push_back({{"rect", {x + 2, y + 1, w * 0.22, 4}}, {"radius", 2}, {"fill", "$accentLight"}});
  draw.push_back({{"rect", {x + w * 0.78 - 2, y + 1, w * 0.22, 4}}, {"radius", 2}, {"fill", "$accentLight"}});
}

void walls(const std::vector<Box>& boxes, bool deck, Json& draw) {
  for (const auto& b : boxes)
    if (b.kind != WallKind::Block) draw.push_back({{"poly", polygon(boxCorners(b), {3, 5})}, {"fill", "$shadow"}});
  // Outlines first and every fill after them, so a chain of boxes shows as
  // one wall with a single edge round it.
  for (const auto& b : boxes)
    if (b.kind != WallKind::Block)
      draw.push_back({{"poly", polygon(boxCorners(b))},
                      {"stroke", outlineColour(b.kind, deck)},
                      {"width", 2},
                      {"fill", fillColour(b.kind)}});
  for (const auto& b : boxes)
    if (b.kind != WallKind::Block) draw.push_back({{"poly", polygon(boxCorners(b))}, {"fill", fillColour(b.kind)}});
  for (const auto& b : boxes)
    if (b.kind == WallKind::Block) parkedVan(b, draw);
}

Json arrowGroup(const LevelSource& level, int stage) {
  Json children = Json::array();
  // The way the stage's route takes, unless the source draws its own arrows.
  const Vec2 from = stage == 1 ? level.start.pos : level.bays[stage - 2].pos;
  const auto path = level.arrows[stage - 1].empty() ? stageWay(level, stage, from) : level.arrows[stage - 1];
  constexpr double SPACING = 2.4, FIRST = 1.0, END_CLEAR = 0.6;
  double total = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    total += std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
  double at = FIRST, walked = 0;
  int n = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Vec2 a = path[i], b = path[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len <= 0) continue;
    const Vec2 d{(b.x - a.x) / len, (b.y - a.y) / len};
    const double rotation = roundTo(std::atan2(d.y, d.x) * 180 / PI + 90, 1);
    for (; at <= walked + len && at <= total - END_CLEAR; at += SPACING) {
      const Vec2 p = add(a, d, at - walked);
      children.push_back({{"name", "arrow" + std::to_string(++n)},
                          {"class", "StageArrow"},
                          {"at", point(p)},
                          {"rotation", rotation > 180 ? rotation - 360 : rotation}});
    }
    walked += len;
  }
  if (stage == 3)
    children.push_back({{"name", "finishline"},
                        {"class", "Level" + std::to_string(level.number) + "Finish"},
                        {"at", point(level.finish.pos)},
                        {"rotation", level.finish.angle}});
  return {{"clickThrough", true}, {"children", children}};
}

Json finishLine(const LevelSource& level) {
  constexpr double SQUARE = 10;
  const int cols = std::max(2, static_cast<int>(std::lround(level.finish.length * PX / SQUARE)));
  const double x0 = -cols * SQUARE / 2, y0 = -SQUARE;
  Json draw = Json::array();
  draw.push_back({{"rect", {x0 - 2, y0 - 2, cols * SQUARE + 4, 2 * SQUARE + 4}}, {"fill", "$ink"}});
  draw.push_back({{"rect", {x0, y0, cols * SQUARE, 2 * SQUARE}}, {"fill", "$white"}});
  for (int row = 0; row < 2; ++row)
    for (int c = row % 2; c < cols; c += 2)
      draw.push_back({{"rect", {x0 + c * SQUARE, y0 + row * SQUARE, SQUARE, SQUARE}}, {"fill", "$ink"}});
  return {{"clickThrough", true}, {"draw", draw}};
}

// ---- the surroundings ----------------------------------------------------------
//
// Round the car park lie a pavement, a street on the side of the exit, a row
// of buildings on the opposite side and planted verges left and right, far
// enough that the camera can keep the car at its focus point next to any wall
// on every shape of screen (the view is 700 level pixels wide, and up to 525
// tall at 4:3). They are built from a few tiles, each one small art class
// repeated: every tile of a kind shares one bitmap, and one-colour tiles are
// filled rather than copied, so the surroundings cost little to keep and to
// draw however far they reach.

// Each tile's rectangle reaches this far (level pixels) past its cell, under
// its neighbours, so that no seam shows between two tiles at any scale.
constexpr double TILE_OVERLAP = 1;

struct TileKind {
  const char* name;  // the class is "Tile" + name
  double w, h;       // metres
};
constexpr TileKind PAVING{"Paving", SURROUND_PAVEMENT, SURROUND_PAVEMENT};
constexpr TileKind GRASS{"Grass", 4, 4};
constexpr TileKind TREE{"Tree", 4, 4};
constexpr TileKind ROAD{"Road", 4, SURROUND_ROAD};
constexpr TileKind ROOF{"Roof", 4, 3.5};
constexpr TileKind YARD{"Yard", 4, 3.5};
constexpr TileKind WATER{"Water", 4, 3.5};
constexpr TileKind ROCK{"Rock", 4, 4};
constexpr TileKind LEDGE{"Ledge", SURROUND_PAVEMENT, SURROUND_PAVEMENT};

// Covers the area (metres, in the surroundings' own coordinates) with tiles of
// one kind: a grid from the area's top-left corner, the last column and row
// moved back so that they end on the area's edge. `pick` may swap the kind of
// a tile by its grid position (trees among the grass).
template <typename Pick>
void tileArea(Json& children, int& count, double x, double y, double w, double h, const TileKind& kind, Pick pick) {
  if (w <= 0 || h <= 0) return;
  const int cols = std::max(1, static_cast<int>(std::ceil(w / kind.w - 1e-9)));
  const int rows = std::max(1, static_cast<int>(std::ceil(h / kind.h - 1e-9)));
  // The plain tiles first and the others over them, so that a tile moved back
  // onto its neighbour never cuts into a tree.
  for (int pass = 0; pass < 2; ++pass)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const TileKind& k = pick(c, r);
        if ((&k == &kind) != (pass == 0)) continue;
        const double tx = c + 1 < cols ? x + c * kind.w : x + std::max(0.0, w - kind.w);
        const double ty = r + 1 < rows ? y + r * kind.h : y + std::max(0.0, h - kind.h);
        children.push_back({{"name", "tile" + std::to_string(++count)},
                            {"class", std::string("Tile") + k.name},
                            {"at", {px(tx), px(ty)}}});
      }
}
void tileArea(Json& children, int& count, double x, double y, double w, double h, const TileKind& kind) {
  tileArea(children, count, x, y, w, h, kind, [&](int, int) -> const TileKind& { return kind; });
}

// The tiles round one car park, in the coordinates of its background (the
// car park's top-left corner at (SURROUND_X, SURROUND_Y)).
Json surroundings(const LevelSource& level) {
  Json children = Json::array();
  int n = 0;
  const double W = level.size.x, H = level.size.y, P = SURROUND_PAVEMENT, R = SURROUND_ROAD;
  const double X0 = SURROUND_X, Y0 = SURROUND_Y;
  const double TW = W + 2 * X0, TH = H + 2 * Y0;
  // The street passes on the side of the finish line, the buildings stand
  // across the car park from it.
  const bool streetBelow = !level.hasFinish || level.finish.pos.y >= H / 2;
  const double streetY = streetBelow ? Y0 + H + P : Y0 - P - R;
  const double blockY = streetBelow ? 0 : Y0 + H + P, blockH = Y0 - P;
  const Surround around = level.theme.around;
  // Below ground the car park is cut into solid ground, a service ledge round it.
  if (around == Surround::Underground) {
    tileArea(children, n, 0, 0, TW, Y0 - P, ROCK);
    tileArea(children, n, 0, Y0 + H + P, TW, Y0 - P, ROCK);
    tileArea(children, n, 0, Y0 - P, X0 - P, H + 2 * P, ROCK);
    tileArea(children, n, X0 + W + P, Y0 - P, X0 - P, H + 2 * P, ROCK);
    tileArea(children, n, X0 - P, Y0 - P, W + 2 * P, P, LEDGE);
    tileArea(children, n, X0 - P, Y0 + H, W + 2 * P, P, LEDGE);
    tileArea(children, n, X0 - P, Y0, P, H, LEDGE);
    tileArea(children, n, X0 + W, Y0, P, H, LEDGE);
    return children;
  }
  // Verges: grass with a tree in every third tile, staggered; among the roofs
  // of the town, more buildings.
  auto verge = [](int c, int r) -> const TileKind& { return (c + 2 * r) % 3 == 1 ? TREE : GRASS; };
  auto block = [](int c, int) -> const TileKind& { return c % 5 == 4 ? YARD : ROOF; };
  auto townBlock = [](int c, int r) -> const TileKind& { return (c + 3 * r) % 5 == 4 ? YARD : ROOF; };
  if (around == Surround::Roofs) {
    tileArea(children, n, 0, Y0 - P, X0 - P, H + 2 * P, ROOF, townBlock);
    tileArea(children, n, X0 + W + P, Y0 - P, X0 - P, H + 2 * P, ROOF, townBlock);
  } else {
    tileArea(children, n, 0, Y0 - P, X0 - P, H + 2 * P, GRASS, verge);
    tileArea(children, n, X0 + W + P, Y0 - P, X0 - P, H + 2 * P, GRASS, verge);
  }
  // The street, and what lies beyond it on its outer side.
  tileArea(children, n, 0, streetY, TW, R, ROAD);
  const double outerY = streetBelow ? streetY + R : 0, outerH = streetBelow ? TH - (streetY + R) : streetY;
  if (around == Surround::Roofs)
    tileArea(children, n, 0, outerY, TW, outerH, ROOF, townBlock);
  else
    tileArea(children, n, 0, outerY, TW, outerH, GRASS);
  // Across the car park: a row of buildings (roofs of four tiles with a yard
  // between them), or a river.
  if (around == Surround::River)
    tileArea(children, n, 0, blockY, TW, blockH, WATER);
  else
    tileArea(children, n, 0, blockY, TW, blockH, ROOF, block);
  // The pavement round the car park.
  tileArea(children, n, X0 - P, Y0 - P, W + 2 * P, P, PAVING);
  tileArea(children, n, X0 - P, Y0 + H, W + 2 * P, P, PAVING);
  tileArea(children, n, X0 - P, Y0, P, H, PAVING);
  tileArea(children, n, X0 + W, Y0, P, H, PAVING);
  return children;
}

// A tile's ground: one colour over its cell and a little past it.
Json tileGround(const TileKind& k, const char* colour) {
  const double o = TILE_OVERLAP;
  return {{"rect", {-o, -o, px(k.w) + 2 * o, px(k.h) + 2 * o}}, {"fill", colour}};
}

Json tileClasses() {
  Json classes;
  auto tile = [&](const TileKind& k, Json draw) {
    classes[std::string("Tile") + k.name] = {{"clickThrough", true}, {"draw", draw}};
  };
  {  // paving slabs, with their joints
    Json d = Json::array({tileGround(PAVING, "$paving")});
    const double s = px(PAVING.w);
    d.push_back({{"line", {0, s / 2, s, s / 2}}, {"stroke", "$pavingJoint"}, {"width", 2}});
    d.push_back({{"line", {s / 2, 0, s / 2, s / 2}}, {"stroke", "$pavingJoint"}, {"width", 2}});
    d.push_back({{"line", {s / 4, s / 2, s / 4, s}}, {"stroke", "$pavingJoint"}, {"width", 2}});
    d.push_back({{"line", {3 * s / 4, s / 2, 3 * s / 4, s}}, {"stroke", "$pavingJoint"}, {"width", 2}});
    tile(PAVING, d);
  }
  tile(GRASS, Json::array({tileGround(GRASS, "$grass")}));
  {  // a tree seen from above, its shadow on the grass
    const double c = px(TREE.w) / 2;
    tile(TREE, Json::array({tileGround(TREE, "$grass"),
                            {{"circle", {c + 6, c + 9, 44}}, {"fill", "$shadow"}},
                            {{"circle", {c, c, 44}}, {"fill", "$goDark"}},
                            {{"circle", {c - 8, c - 8, 30}}, {"fill", "$go"}},
                            {{"circle", {c - 14, c - 15, 11}}, {"fill", "$accentLight"}, {"alpha", 0.3}}}));
  }
  {  // two lanes and a dashed centre line
    const double w = px(ROAD.w), h = px(ROAD.h);
    tile(ROAD, Json::array(
                   {tileGround(ROAD, "$asphalt"),
                    {{"rect", {0, h / 2 - 3, w / 2, 6}}, {"fill", "$paint"}, {"alpha", 0.8}},
                    {{"rect", {-TILE_OVERLAP, 6, w + 2 * TILE_OVERLAP, 4}}, {"fill", "$paint"}, {"alpha", 0.5}},
                    {{"rect", {-TILE_OVERLAP, h - 10, w + 2 * TILE_OVERLAP, 4}}, {"fill", "$paint"}, {"alpha", 0.5}}}));
  }
  {  // a flat roof: panels with a vent
    const double w = px(ROOF.w), h = px(ROOF.h);
    tile(ROOF, Json::array({tileGround(ROOF, "$roof"),
                            {{"line", {0, 1, w, 1}}, {"stroke", "$roofEdge"}, {"width", 2}},
                            {{"rect", {w * 0.6, h * 0.35, 18, 18}}, {"fill", "$roofEdge"}}}));
  }
  tile(YARD, Json::array({tileGround(YARD, "$grass")}));
  {  // open water with a few ripples (a tile of 120 x 105 pixels)
    auto ripple = [](const char* path) {
      return Json{{"path", path}, {"stroke", "$sky"}, {"width", 3}, {"round", true}, {"alpha", 0.5}};
    };
    tile(WATER,
         Json::array({tileGround(WATER, "$water"), ripple("M 10 32 Q 25 26 40 32"), ripple("M 66 74 Q 81 68 96 74")}));
  }
  tile(ROCK, Json::array({tileGround(ROCK, "$ink")}));
  tile(LEDGE, Json::array({tileGround(LEDGE, "$asphalt")}));
  return classes;
}

}  // namespace

Json levelArt(const LevelSource& level, const std::vector<Box>& boxes) {
  const std::string name = "Level" + std::to_string(level.number);
  Json bgDraw = Json::array();
  floor(level, bgDraw);
  hatches(level, bgDraw);
  bayRows(level, bgDraw);
  paintLines(level, bgDraw);
  fills(level, bgDraw);
  walls(boxes, level.deck, bgDraw);
  pillarBands(level, bgDraw);

  Json children = Json::array();
  children.push_back({{"name", "bg"}, {"class", name + "Bg"}, {"at", {-px(SURROUND_X), -px(SURROUND_Y)}}});
  for (int s = 1; s <= 3; ++s)
    children.push_back(
        {{"name", "sageti" + std::to_string(s)}, {"class", name + "Sageti" + std::to_string(s)}, {"at", {0, 0}}});
  for (int b = 0; b < 2; ++b)
    children.push_back({{"name", "parcare" + std::to_string(b + 1)},
                        {"class", "ParkingBay"},
                        {"at", point(level.bays[b].pos)},
                        {"rotation", level.bays[b].heading}});
  children.push_back({{"name", "pozitieMasina"}, {"at", point(level.start.pos)}, {"rotation", level.start.heading}});

  Json classes;
  classes[name] = {{"clickThrough", true}, {"children", children}};
  // The background: the surroundings' tiles, and over them the car park
  // itself, drawn once into a bitmap.
  Json bgChildren = surroundings(level);
  bgChildren.push_back({{"name", "park"}, {"class", name + "Park"}, {"at", {px(SURROUND_X), px(SURROUND_Y)}}});
  classes[name + "Bg"] = {{"clickThrough", true}, {"children", bgChildren}};
  classes[name + "Park"] = {{"cache", true}, {"clickThrough", true}, {"draw", bgDraw}};
  for (int s = 1; s <= 3; ++s) classes[name + "Sageti" + std::to_string(s)] = arrowGroup(level, s);
  classes[name + "Finish"] = finishLine(level);
  return {{"classes", classes}};
}

Json levelPartsArt() {
  Json classes = tileClasses();
  // The target bay, centred where the car's centre must stand, facing up as
  // the car must face: a painted frame with a wedge at the nose end.
  classes["ParkingBay"] = {{"clickThrough", true},
                           {"draw",
                            {{{"rect", {-39, -78, 78, 156}}, {"fill", "$accent"}, {"alpha", 0.16}},
                             {{"rect", {-37, -76, 74, 152}}, {"stroke", "$accent"}, {"width", 5}},
                             {{"poly", {0, -70, 16, -50, -16, -50}}, {"fill", "$accent"}, {"alpha", 0.9}},
                             {{"text", "P"},
                              {"box", {-30, -22, 60, 44}},
                              {"size", 40},
                              {"bold", true},
                              {"align", "center"},
                              {"color", "$accent"},
                              {"alpha", 0.85}}}}};
  // One arrow of a stage's way, pointing up (its group turns it).
  classes["StageArrow"] = {{"clickThrough", true},
                           {"draw",
                            {{{"poly", {0, -19, 17, -1, 8, -1, 8, 16, -8, 16, -8, -1, -17, -1}},
                              {"fill", "$accent"},
                              {"stroke", "$ink"},
                              {"width", 2},
                              {"alpha", 0.9}}}}};
  return {{"classes", classes}};
}

Json wallList(const LevelSource& level, const std::vector<Box>& boxes) {
  Json list = Json::array();
  for (const auto& b : boxes) {
    Json r;
    r["type"] = "rectangle";
    r["name"] = "terrain";
    r["x"] = b.x;
    r["y"] = b.y;
    r["width"] = b.width;
    r["height"] = b.height;
    r["rotation"] = b.rotation;
    r["bodyType"] = 0;
    if (level.number >= 11) r["showLast"] = b.showLast;
    if (b.props) {
      r["d"] = 1;
      r["f"] = 1;
      r["rest"] = 0;
      r["sensor"] = false;
    }
    list.push_back(r);
  }
  return list;
}

}  // namespace levelgen
