// The level's camera: the focus rectangle `dreptunghi` that glides
// toward the screen's centre, the Viewport that keeps the car inside it, and
// the scroll that moves the level container.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "LevelRun.h"
#include "Main.h"

namespace {

// Where the focus rectangle starts, for levels 1 to 20: C the screen centre,
// R the middle of its right edge, B its bottom-right corner.
constexpr std::string_view START_POINTS = "CRRCBCCBCBRRRRBBBBBB";

}  // namespace

ts::Point LevelRun::viewportStart(int level, int screenWidth, int screenHeight) {
  const ts::Point centre{static_cast<double>(screenWidth / 2), static_cast<double>(screenHeight / 2)};
  const char start =
      level >= 1 && level <= GameState::totalLevels ? START_POINTS[static_cast<std::size_t>(level - 1)] : 'C';
  if (start == 'R') return {static_cast<double>(screenWidth), centre.y};
  if (start == 'B') return {static_cast<double>(screenWidth), static_cast<double>(screenHeight)};
  return centre;
}

void LevelRun::resetDreptunghi() {
  const int W = state_.STAGEWIDTHScale;
  ts::Point start = viewportStart(state_.currentLevel, W, state_.STAGEHEIGHTScale);
  // A left-handed dashboard has its wheel at the bottom right, where the
  // car of a level that starts at the right edge would stand: those levels
  // start from the middle of the screen's height, a wheel's height above it.
  if (main_.dashboardLeftHanded() && start.x >= W) start.x = W / 2;
  dreptunghi = ts::Rect{start.x, start.y, 1, 1};
}

void LevelRun::createViewport() {
  releaseViewport();
  if (!levelContainer || !playerCar) return;
  viewport = std::make_unique<Viewport>(dreptunghi, *levelContainer, *playerCar, state_.STAGEWIDTHScale,
                                        state_.STAGEHEIGHTScale, state_.rescaleRatio);
  scrollSub_ = viewport->scrolled.connect([this](const ViewportScroll& event) { onScroll(event); });
}

void LevelRun::releaseViewport() {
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

void LevelRun::modifyDreptunghi(int targetX, int targetY) {
  dreptunghi.x = glideToward(dreptunghi.x, targetX);
  dreptunghi.y = glideToward(dreptunghi.y, targetY);
}

void LevelRun::updateViewport() {
  if (viewport) viewport->updateViewport();
}

void LevelRun::onScroll(const ViewportScroll& event) {
  if (!levelContainer) return;
  levelContainer->x += event.x;
  levelContainer->y += event.y;
}

nlohmann::json LevelRun::dumpViewport() const {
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
