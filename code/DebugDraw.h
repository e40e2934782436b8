#pragma once
// DebugDraw: Box2D's debug drawing into a graphic layer of the level
// container (behind --debug-physics). Shapes are filled at opacity 0.4 and
// outlined at opacity 1, joints and centres of mass are drawn as lines, all at
// 30 level pixels per metre. Each drawn piece is a child graphic of a small
// set of primitive art classes, moved and stretched into place; the pieces are
// kept from one redraw to the next, so a redraw only moves them.
#include <box2d/b2_draw.h>

#include <map>
#include <string>
#include <vector>

#include "../platform/Graphic.h"

class b2World;

class DebugDraw : public b2Draw {
 public:
  // `layer` (non-owning) receives the pieces; it must outlive this object's
  // use, which ends when the level is torn down.
  explicit DebugDraw(ts::Graphic& layer, double drawScale = 30, double lineThickness = 1);

  // Draws the world's shapes, joints and centres of mass afresh.
  void redraw(b2World& world);
  // Pieces shown by the last redraw.
  std::size_t piecesShown() const { return shown_; }

  void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
  void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
  void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

 private:
  ts::Graphic& piece(const std::string& className);
  void line(ts::Point a, ts::Point b, const std::string& family);
  void rightTriangle(ts::Point corner, ts::Point u, ts::Point v, const std::string& family);
  void triangle(ts::Point a, ts::Point b, ts::Point c, const std::string& family);
  ts::Point px(const b2Vec2& v) const;

  ts::Graphic& layer_;
  double scale_, thickness_;
  struct Pool {
    std::vector<ts::Graphic*> pieces;  // non-owning, children of the layer
    std::size_t used = 0;
  };
  std::map<std::string, Pool> pools_;
  std::size_t shown_ = 0;
};
