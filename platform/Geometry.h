#pragma once
// Plain 2D geometry for the display tree. Screen and level coordinates have x to
// the right and y downwards; rotations are degrees, clockwise on screen.
#include <algorithm>
#include <cmath>
#include <limits>

namespace ts {

struct Point {
  double x = 0, y = 0;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool contains(double px, double py) const { return px >= x && px <= right() && py >= y && py <= bottom(); }
  bool intersects(const Rect& o) const { return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom(); }
};

// Accumulates points into an axis-aligned box; empty until the first point.
struct BoundsBuilder {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
  bool empty() const { return minX > maxX; }
  void add(double x, double y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  void add(const Rect& r) {
    add(r.x, r.y);
    add(r.right(), r.bottom());
  }
  Rect rect() const { return empty() ? Rect{} : Rect{minX, minY, maxX - minX, maxY - minY}; }
};

// Affine transform: screen = M * local, [a c tx; b d ty].
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Matrix fromTransform(double x, double y, double rotationDeg, double sx, double sy) {
    const double r = rotationDeg * M_PI / 180.0;
    // Unturned (most graphics): cos 1 and sin r (that is, ±0), exactly what
    // std::cos and std::sin give, without calling them.
    const double cs = r == 0 ? 1.0 : std::cos(r), sn = r == 0 ? r : std::sin(r);
    return Matrix{cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
  }
  Matrix operator*(const Matrix& m) const {  // this applied after m
    return Matrix{a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
                  b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Matrix inverse() const {
    const double det = a * d - b * c;
    if (det == 0) return Matrix{0, 0, 0, 0, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Matrix{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  Rect apply(const Rect& r) const {
    BoundsBuilder bb;
    for (Point p : {Point{r.x, r.y}, Point{r.right(), r.y}, Point{r.x, r.bottom()}, Point{r.right(), r.bottom()}}) {
      Point q = apply(p);
      bb.add(q.x, q.y);
    }
    return bb.rect();
  }
};

// Brings an angle in degrees into [-180, 180].
inline double normalizeDegrees(double deg) {
  // Already in range (most turns of a frame): what fmod would give back.
  if (deg >= -180.0 && deg <= 180.0) return deg;
  if (!std::isfinite(deg)) return deg;
  double r = std::fmod(deg, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r < -180.0) r += 360.0;
  return r;
}

}  // namespace ts
