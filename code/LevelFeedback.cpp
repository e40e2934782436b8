// What a player sees of a crash: the life figure flashes and the level's
// drawing shakes by a few pixels, very briefly. The shake is an offset of the
// drawing only: it is put on the level container at the end of an update and
// taken off at the start of the next, so the camera always works on the
// container where it really is.
#include <array>
#include <cmath>

#include "LevelRun.h"
#include "Main.h"

namespace {

// The shake, in design pixels (scaled with the screen like the level), one
// step every SHAKE_STEP_MS, dying away.
constexpr int SHAKE_STEP_MS = 33;
constexpr std::array<ts::Point, 8> SHAKE = {
    {{2.5, -2}, {-2.5, 2}, {2, 1.5}, {-2, -1.5}, {1.5, -1}, {-1.5, 1}, {1, 0}, {0, 0}}};
// The life figure is hidden in every other step of this length.
constexpr int FLASH_STEP_MS = 50;

}  // namespace

void LevelRun::startCrashFeedback() {
  crashAt = main_.platform().millis();
}

bool LevelRun::crashFeedbackActive() const {
  return crashAt >= 0 && main_.platform().millis() - crashAt < CRASH_FEEDBACK_MS;
}

void LevelRun::showCrashFeedback() {
  const bool active = crashFeedbackActive();
  const std::int64_t elapsed = active ? main_.platform().millis() - crashAt : 0;
  if (ts::Graphic* life = hudLife_.in(hudInfo_.in(interfata)))
    life->visible = !active || (elapsed / FLASH_STEP_MS) % 2 == 1;
  if (!active || !levelContainer) return;
  const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(elapsed / SHAKE_STEP_MS), SHAKE.size() - 1);
  // Whole pixels, so the level's bitmaps are still copied pixel for pixel.
  shake = {std::round(SHAKE[step].x * state_.rescaleRatio), std::round(SHAKE[step].y * state_.rescaleRatio)};
  levelContainer->x += shake.x;
  levelContainer->y += shake.y;
}

void LevelRun::clearShake() {
  if (levelContainer) {
    levelContainer->x -= shake.x;
    levelContainer->y -= shake.y;
  }
  shake = {0, 0};
}
