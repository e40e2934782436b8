#include "Stage.h"

#include <cmath>

namespace ts {

Stage::Stage() {
  name = "stage";
  stage_ = this;  // the root is on itself
}

Stage::~Stage() {
  // Graphics leaving the tree get their removal notices while the stage exists.
  while (numChildren() > 0) removeChildAt(numChildren() - 1);
}

void Stage::tick() {
  if (frameRate <= 0) return;
  ++ticks_;
  betweenFrames.emit();
  advanceTimelines(*this);
  enterFrame.emit();
}

void Stage::advanceTimelines(Graphic& g) {
  g.advanceFrame();
  for (std::size_t i = 0; i < g.numChildren(); ++i) advanceTimelines(*g.childAt(i));
}

void Stage::resize(int width, int height) {
  fullScreenWidth = width;
  fullScreenHeight = height;
  resized.emit();
}

KeyEvent Stage::pressKey(const std::string& key) {
  KeyEvent e{key};
  // Handlers after one that stopped propagation are skipped.
  keyDown.emitWhile([&e] { return !e.propagationStopped; }, e);
  return e;
}

KeyEvent Stage::releaseKey(const std::string& key) {
  KeyEvent e{key};
  keyUp.emitWhile([&e] { return !e.propagationStopped; }, e);
  return e;
}

void Stage::setModal(Graphic* graphic) {
  modal_ = graphic;
  modalAlive_ = graphic ? graphic->lifeToken() : std::weak_ptr<const int>{};
}

bool Stage::onModal(const Graphic* target) const {
  const Graphic* m = modal();
  return m && target && m->contains(*target);
}

void Stage::pointerDown(int id, double px, double py) {
  Graphic* target = hitTarget(px, py);
  presses_[id] = Press{target, target ? target->lifeToken() : std::weak_ptr<const int>{}, px, py};
  if (onModal(target)) {
    modalFingers_.insert(id);
    return;
  }
  modalFingers_.erase(id);
  if (touchMode == TouchMode::Points) touchBegin.emit(TouchEvent{id, px, py});
}

void Stage::pointerMove(int id, double px, double py) {
  if (modalFingers_.count(id)) return;
  if (touchMode == TouchMode::Points) touchMove.emit(TouchEvent{id, px, py});
}

void Stage::pointerUp(int id, double px, double py) {
  if (modalFingers_.erase(id) == 0 && touchMode == TouchMode::Points) touchEnd.emit(TouchEvent{id, px, py});
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  Press press = it->second;
  presses_.erase(it);
  if (modal() && !onModal(press.target)) return;  // nothing beneath the modal acts
  if (touchMode == TouchMode::Gestures && !modal()) {
    const double dx = px - press.x, dy = py - press.y;
    if (std::max(std::abs(dx), std::abs(dy)) >= SWIPE_MIN_DISTANCE) {
      if (std::abs(dx) >= std::abs(dy))
        swipe.emit(dx > 0 ? 1 : -1, 0);
      else
        swipe.emit(0, dy > 0 ? 1 : -1);
      return;
    }
  }
  if (!press.target || press.alive.expired()) return;
  Graphic* now = hitTarget(px, py);
  if (now == press.target) press.target->dispatchClick(*press.target);
}

void Stage::swipeGesture(int dx, int dy) {
  if (!modal()) swipe.emit(dx, dy);
}

Graphic* Stage::tap(double px, double py) {
  // The graphic under the finger before anything reacts to the press.
  Graphic* target = hitTarget(px, py);
  auto alive = target ? target->lifeToken() : std::weak_ptr<const int>{};
  int id = 1;
  while (presses_.count(id)) ++id;
  pointerDown(id, px, py);
  pointerUp(id, px, py);
  return target && !alive.expired() ? target : nullptr;
}

bool Stage::handCursorAt(double px, double py) {
  for (Graphic* g = hitTarget(px, py); g; g = g->parent())
    if (g->useHandCursor) return true;
  return false;
}

}  // namespace ts
