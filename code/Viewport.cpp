#include "Viewport.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "../state/GameState.h"

namespace {

// Beyond these margins past a screen edge the background may still be
// scrolled in; closer than that it stays.
constexpr double LEFT_TOP_MARGIN = 10;
constexpr double RIGHT_BOTTOM_MARGIN = 20;

}  // namespace

Viewport::Viewport(ts::Rect& rectangle, ts::Graphic& container, ts::Graphic& actor, int screenWidth, int screenHeight,
                   double rescaleRatio)
    : _viewRectangle(rectangle), _container(container), _actor(actor), _wh(screenWidth), _he(screenHeight) {
  if (ts::Graphic* art = container.child("graphics")) _graphics = art->child("bg");
  if (!_graphics) return;  // no background: nothing to scroll over
  _gh = static_cast<int>(std::floor(_graphics->width() * rescaleRatio));
  _ge = static_cast<int>(std::floor(_graphics->height() * rescaleRatio));
}

void Viewport::updateViewport() {
  if (!_graphics) return;
  // The level art sits at the container's origin, so the background's own
  // position serves as a point of the container.
  const ts::Matrix toScreen = _container.concatenatedMatrix();
  graphicsPosition = toScreen.apply(ts::Point{_graphics->x, _graphics->y});
  actorPosition = toScreen.apply(ts::Point{_actor.x, _actor.y});
  actorX = static_cast<int>(std::trunc(actorPosition.x));
  actorY = static_cast<int>(std::trunc(actorPosition.y));

  const ts::Rect& r = _viewRectangle;
  x = 0;
  y = 0;
  if (actorX < r.x && graphicsPosition.x < -LEFT_TOP_MARGIN) x = static_cast<int>(r.x) - actorX;
  if (actorX > r.right() && _gh + graphicsPosition.x > _wh + RIGHT_BOTTOM_MARGIN)
    x = static_cast<int>(r.right()) - actorX;
  if (actorY < r.y && graphicsPosition.y < -LEFT_TOP_MARGIN) y = static_cast<int>(r.y) - actorY;
  if (actorY > r.bottom() && _ge + graphicsPosition.y > _he + RIGHT_BOTTOM_MARGIN)
    y = static_cast<int>(r.bottom()) - actorY;
  if (x != 0 || y != 0) scrolled.emit(ViewportScroll{ViewportScroll::ON_SCROLL, x, y});
}
