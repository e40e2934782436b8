/*
 * Turns the shapes Box2D reports while drawing a world into stretched child graphics of one layer.
 * redraw marks the pooled pieces as unused, then has the world call the Draw methods, which scale
 * metres to pixels and reduce each shape to thin rectangles, filled rectangles and right
 * triangles. Those helpers take their graphics from piece(), and redraw finally hides what was not
 * taken. Only redraw resets the counts, so a Draw call made outside it adds to the last picture.
 */
#include "DebugDraw.h"

#include <box2d/box2d.h>

#include <cmath>

namespace {

// The primitive pieces, one set per colour family: a unit square for fills and
// lines, a unit right triangle (right angle at the origin) for other fills.
struct Family {
  const char* name;
  const char* colour;
};
constexpr Family FAMILIES[] = {{"Static", "#80e680"},    {"Dynamic", "#e6b3b3"}, {"Sleeping", "#999999"},
                               {"Kinematic", "#8080e6"}, {"Joint", "#80cccc"},   {"AxisX", "#ff0000"},
                               {"AxisY", "#00ff00"}};
constexpr double FILL_OPACITY = 0.4;

// Built on first use and kept until the program ends, so its address stays valid for setLibrary.
const ts::ArtLibrary& primitives() {
  static const ts::ArtLibrary lib = [] {
    std::string classes;
    for (const Family& f : FAMILIES) {
      std::string c = f.colour;
      if (!classes.empty()) classes += ",";
      // Centred on the origin, so a fill is placed by its centre and turns about it.
      classes += "\"DebugFill" + std::string(f.name) +
                 "\": {\"clickThrough\": true, \"draw\": [{\"rect\": [-0.5, -0.5, 1, 1], \"fill\": \"" + c +
                 "\", \"alpha\": " + std::to_string(FILL_OPACITY) + "}]},";
      classes += "\"DebugTri" + std::string(f.name) +
                 "\": {\"clickThrough\": true, \"draw\": [{\"poly\": [0, 0, 1, 0, 0, 1], \"fill\": \"" + c +
                 "\", \"alpha\": " + std::to_string(FILL_OPACITY) + "}]},";
      // Starts at x = 0 and is centred in y: stretching x moves only the far end, and the
      // thickness spreads evenly to both sides.
      classes += "\"DebugLine" + std::string(f.name) +
                 "\": {\"clickThrough\": true, \"draw\": [{\"rect\": [0, -0.5, 1, 1], \"fill\": \"" + c + "\"}]}";
    }
    ts::ArtLibrary l;
    l.loadText("{\"classes\": {" + classes + "}}", "debug drawing");
    return l;
  }();
  return lib;
}

// Box2D colours its shapes by body state; the nearest family stands for it.
std::string familyOf(const b2Color& c) {
  // These names complete the class names built in primitives(), so each must also stand in
  // FAMILIES.
  struct Ref {
    const char* family;
    float r, g, b;
  } refs[] = {{"Static", 0.5f, 0.9f, 0.5f},
              {"Dynamic", 0.9f, 0.7f, 0.7f},
              {"Sleeping", 0.6f, 0.6f, 0.6f},
              {"Kinematic", 0.5f, 0.5f, 0.9f},
              {"Joint", 0.5f, 0.8f, 0.8f},
              {"AxisX", 1, 0, 0},
              {"AxisY", 0, 1, 0}};
  const Ref* best = &refs[0];
  // Squared RGB distance decides, and the earlier entry wins a tie. For (0.5, 0.5, 0.3), Sleeping
  // is at 0.11 and Static at 0.20, so Sleeping is taken.
  float bestD = 1e9f;
  for (const Ref& r : refs) {
    float d = (r.r - c.r) * (r.r - c.r) + (r.g - c.g) * (r.g - c.g) + (r.b - c.b) * (r.b - c.b);
    if (d < bestD) bestD = d, best = &r;
  }
  return best->family;
}

double length(ts::Point p) {
  return std::hypot(p.x, p.y);
}
ts::Point minus(ts::Point a, ts::Point b) {
  return {a.x - b.x, a.y - b.y};
}
double cross(ts::Point a, ts::Point b) {
  return a.x * b.y - a.y * b.x;
}
// With y pointing down, positive degrees turn clockwise on screen; a zero vector gives 0.
double degreesOf(ts::Point d) {
  return std::atan2(d.y, d.x) * 180.0 / M_PI;
}

// Graphics of the primitive classes come from their own library.
class PrimitiveLibraryScope {
 public:
  // The library is a setting shared by all graphics, so it is swapped only for the life of this
  // object and put back even when creating a graphic throws.
  PrimitiveLibraryScope() : previous_(&ts::Graphic::library()) { ts::Graphic::setLibrary(&primitives()); }
  ~PrimitiveLibraryScope() { ts::Graphic::setLibrary(previous_); }

 private:
  const ts::ArtLibrary* previous_;
};

}  // namespace

DebugDraw::DebugDraw(ts::Graphic& layer, double drawScale, double lineThickness)
    : layer_(layer), scale_(drawScale), thickness_(lineThickness) {
  // Box2D consults these flags to choose what it reports; bounding boxes and contact pairs stay
  // off.
  SetFlags(e_shapeBit | e_jointBit | e_centerOfMassBit);
  layer_.mouseEnabled = false;
  layer_.mouseChildren = false;
}

ts::Point DebugDraw::px(const b2Vec2& v) const {
  return {v.x * scale_, v.y * scale_};
}

// Hands out the next free graphic of the class and grows the pool only when all are in use. A
// reused piece still has its old placement, so every caller must set position, rotation and both
// scales.
ts::Graphic& DebugDraw::piece(const std::string& className) {
  Pool& pool = pools_[className];
  if (pool.used == pool.pieces.size()) {
    std::unique_ptr<ts::Graphic> g;
    {
      PrimitiveLibraryScope scope;
      g = ts::Graphic::create(className);
    }
    g->name = className;
    // The layer owns the graphic and the pool keeps a bare pointer, so pieces must not be removed
    // from the layer while the pool is in use.
    pool.pieces.push_back(&layer_.addChild(std::move(g)));
  }
  ts::Graphic& g = *pool.pieces[pool.used++];
  g.visible = true;
  ++shown_;
  return g;
}

void DebugDraw::redraw(b2World& world) {
  for (auto& [name, pool] : pools_) pool.used = 0;
  shown_ = 0;
  world.SetDebugDraw(this);
  world.DebugDraw();
  // If 40 pieces of a class were shown before and 30 are needed now, the last 10 are hidden but
  // kept.
  for (auto& [name, pool] : pools_)
    for (std::size_t i = pool.used; i < pool.pieces.size(); ++i) pool.pieces[i]->visible = false;
}

void DebugDraw::line(ts::Point a, ts::Point b, const std::string& family) {
  ts::Graphic& g = piece("DebugLine" + family);
  const ts::Point d = minus(b, a);
  g.x = a.x;
  g.y = a.y;
  g.setRotation(degreesOf(d));
  // The floor keeps the scale above zero when both ends coincide.
  g.scaleX = std::max(length(d), 1e-6);
  g.scaleY = thickness_;
}

// A right triangle with its right angle at `corner` and legs u and v.
void DebugDraw::rightTriangle(ts::Point corner, ts::Point u, ts::Point v, const std::string& family) {
  // A leg without length means no area, as when the three corners of a triangle lie on one line.
  if (length(u) < 1e-9 || length(v) < 1e-9) return;
  // The piece's x axis runs along the first leg and its y axis, a quarter
  // turn clockwise on screen, along the second.
  if (cross(u, v) < 0) std::swap(u, v);
  // For u = (0, 3) and v = (4, 0) the cross product is -12, so the legs were swapped: rotation 0,
  // scales 4 and 3.
  ts::Graphic& g = piece("DebugTri" + family);
  g.x = corner.x;
  g.y = corner.y;
  g.setRotation(degreesOf(u));
  g.scaleX = length(u);
  g.scaleY = length(v);
}

// Any triangle is two right triangles either side of the altitude onto its
// longest side.
void DebugDraw::triangle(ts::Point a, ts::Point b, ts::Point c, const std::string& family) {
  auto len2 = [](ts::Point p, ts::Point q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
  if (len2(b, c) > len2(a, b) && len2(b, c) >= len2(c, a))
    std::swap(a, c);  // bc longest: make it ab
  else if (len2(c, a) > len2(a, b))
    std::swap(b, c);  // ca longest: make it ab
  const ts::Point ab = minus(b, a);
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  // All three corners coincide; going on would divide by zero.
  if (l2 < 1e-12) return;
  // Position of the foot along ab, as a fraction. Because ab is the longest side, the foot falls
  // between a and b. For a = (0, 0), b = (10, 0), c = (4, 3), t is 0.4 and the foot (4, 0), giving
  // legs of 4 and 3, and 6 and 3.
  const double t = ((c.x - a.x) * ab.x + (c.y - a.y) * ab.y) / l2;
  const ts::Point foot{a.x + t * ab.x, a.y + t * ab.y};
  const ts::Point up = minus(c, foot);
  rightTriangle(foot, minus(a, foot), up, family);
  rightTriangle(foot, minus(b, foot), up, family);
}

void DebugDraw::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
  const std::string family = familyOf(color);
  for (int32 i = 0; i < vertexCount; ++i) line(px(vertices[i]), px(vertices[(i + 1) % vertexCount]), family);
}

void DebugDraw::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) {
  const std::string family = familyOf(color);
  if (vertexCount == 4) {
    // Boxes, the common case, in one piece.
    const ts::Point p0 = px(vertices[0]), p1 = px(vertices[1]), p2 = px(vertices[2]);
    const ts::Point e1 = minus(p1, p0), e2 = minus(p2, p1);
    // The dot product is compared with the product of the lengths, so the tolerance does not
    // depend on box size. The tiny addend keeps the limit above zero for an edge without length.
    if (std::abs(e1.x * e2.x + e1.y * e2.y) < 1e-6 * (length(e1) * length(e2) + 1e-12)) {
      ts::Graphic& g = piece("DebugFill" + family);
      g.x = (p0.x + p2.x) / 2;
      g.y = (p0.y + p2.y) / 2;
      g.setRotation(degreesOf(e1));
      g.scaleX = length(e1);
      g.scaleY = length(e2);
      DrawPolygon(vertices, vertexCount, color);
      return;
    }
  }
  // A fan from vertex 0, which covers the shape exactly because Box2D's polygons are convex; n
  // vertices give n - 2 triangles.
  for (int32 i = 1; i + 1 < vertexCount; ++i) triangle(px(vertices[0]), px(vertices[i]), px(vertices[i + 1]), family);
  DrawPolygon(vertices, vertexCount, color);
}

void DebugDraw::DrawCircle(const b2Vec2& center, float radius, const b2Color& color) {
  constexpr int SIDES = 16;
  b2Vec2 v[SIDES];
  for (int i = 0; i < SIDES; ++i) {
    // Corners lie on the circle 22.5 degrees apart, so the outline runs slightly inside it between
    // them.
    const float a = 2 * b2_pi * static_cast<float>(i) / SIDES;
    v[i] = center + radius * b2Vec2(std::cos(a), std::sin(a));
  }
  DrawPolygon(v, SIDES, color);
}

void DebugDraw::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) {
  constexpr int SIDES = 16;
  b2Vec2 v[SIDES];
  for (int i = 0; i < SIDES; ++i) {
    const float a = 2 * b2_pi * static_cast<float>(i) / SIDES;
    v[i] = center + radius * b2Vec2(std::cos(a), std::sin(a));
  }
  DrawSolidPolygon(v, SIDES, color);
  // The spoke makes the body's rotation visible. With it, a solid circle takes up to 45 pieces: 28
  // for the fill, 16 for the outline and this one.
  DrawSegment(center, center + radius * axis, color);
}

void DebugDraw::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) {
  line(px(p1), px(p2), familyOf(color));
}

void DebugDraw::DrawTransform(const b2Transform& xf) {
  // Box2D calls this for centres of mass; at 30 pixels per metre each axis is 12 pixels long.
  constexpr float AXIS = 0.4f;  // metres
  line(px(xf.p), px(xf.p + AXIS * xf.q.GetXAxis()), "AxisX");
  line(px(xf.p), px(xf.p + AXIS * xf.q.GetYAxis()), "AxisY");
}

void DebugDraw::DrawPoint(const b2Vec2& p, float size, const b2Color& color) {
  ts::Graphic& g = piece("DebugFill" + familyOf(color));
  const ts::Point c = px(p);
  g.x = c.x;
  g.y = c.y;
  // The pooled square may last have been a tilted box.
  g.setRotation(0);
  // The size is already in pixels, so unlike the position it is not scaled.
  g.scaleX = g.scaleY = size;
}
