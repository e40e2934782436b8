#include "Viewport.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Main.h"

namespace {

// Beyond these margins past a screen edge the background may still be
// scrolled in; closer than that it stays.
constexpr double LEFT_TOP_MARGIN = 10;
constexpr double RIGHT_BOTTOM_MARGIN = 20;

}  // namespace

Viewport::Viewport(ts::Rect& rectangle, ts::Graphic& container, ts::Graphic& actor, int screenWidth, int screenHeight)
    : _viewRectangle(rectangle), _container(container), _actor(actor), _wh(screenWidth), _he(screenHeight) {
  if (ts::Graphic* art = container.child("graphics")) _graphics = art->child("bg");
  if (!_graphics) return;  // no background: nothing to scroll over
  _gh = static_cast<int>(std::floor(_graphics->width() * Main::rescaleRatio));
  _ge = static_cast<int>(std::floor(_graphics->height() * Main::rescaleRatio));
}

void Viewport::updateViewport() {
  if (!_graphics) return;
  // The level art sits at the container's origin, so the background's own
  // position serves as a point of the container.
  graphicsPosition = _container.localToGlobal(ts::Point{_graphics->x, _graphics->y});
  actorPosition = _container.localToGlobal(ts::Point{_actor.x, _actor.y});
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

// ---- Main's side of the camera: the focus rectangle and the scroll ----------

namespace {

// Where the focus rectangle starts, for levels 1 to 20: C the screen centre,
// R the middle of its right edge, B its bottom-right corner.
constexpr std::string_view START_POINTS = "CRRCBCCBCBRRRRBBBBBB";

}  // namespace

ts::Point Main::viewportStart(int level, int screenWidth, int screenHeight) {
  const ts::Point centre{static_cast<double>(screenWidth / 2), static_cast<double>(screenHeight / 2)};
  const char start = level >= 1 && level <= totalLevels ? START_POINTS[static_cast<std::size_t>(level - 1)] : 'C';
  if (start == 'R') return {static_cast<double>(screenWidth), centre.y};
  if (start == 'B') return {static_cast<double>(screenWidth), static_cast<double>(screenHeight)};
  return centre;
}

void Main::resetDreptunghi() {
  const ts::Point start = viewportStart(currentLevel, STAGEWIDTHScale, STAGEHEIGHTScale);
  dreptunghi = ts::Rect{start.x, start.y, 1, 1};
}

void Main::createViewport() {
  releaseViewport();
  if (!levelContainer || !playerCar) return;
  viewport = std::make_unique<Viewport>(dreptunghi, *levelContainer, *playerCar, STAGEWIDTHScale, STAGEHEIGHTScale);
  scrollSub_ = viewport->scrolled.connect([this](const ViewportScroll& event) { onScroll(event); });
}

void Main::releaseViewport() {
  scrollSub_.reset();
  viewport.reset();
}

namespace {

// One glide step on one axis: 2 pixels, or the last one.
double glideToward(double from, int target) {
  const double distance = target - from;
  if (distance == 0) return from;
  const double step = std::abs(distance) == 1 ? 1 : 2;
  return from + (distance > 0 ? step : -step);
}

}  // namespace

void Main::modifyDreptunghi(int targetX, int targetY) {
  dreptunghi.x = glideToward(dreptunghi.x, targetX);
  dreptunghi.y = glideToward(dreptunghi.y, targetY);
}

void Main::updateViewport() {
  if (viewport) viewport->updateViewport();
}

void Main::onScroll(const ViewportScroll& event) {
  if (!levelContainer) return;
  levelContainer->x += event.x;
  levelContainer->y += event.y;
}

nlohmann::json Main::dumpViewport() const {
  nlohmann::json out = {
      {"dreptunghi",
       {{"x", dreptunghi.x}, {"y", dreptunghi.y}, {"width", dreptunghi.width}, {"height", dreptunghi.height}}},
      {"container",
       levelContainer ? nlohmann::json{{"x", levelContainer->x}, {"y", levelContainer->y}} : nlohmann::json(nullptr)},
      {"viewport", viewport != nullptr}};
  if (viewport)
    out["last"] = {{"actorX", viewport->actorX}, {"actorY", viewport->actorY}, {"x", viewport->x},
                   {"y", viewport->y},           {"_gh", viewport->_gh},       {"_ge", viewport->_ge}};
  return out;
}
