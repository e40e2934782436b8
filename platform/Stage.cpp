#include "Stage.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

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
  refreshFocus();
}

void Stage::advanceTimelines(Graphic& g) {
  // A subtree where nothing plays has nothing to advance (the level's walls
  // and surroundings, most of the time).
  if (g.playingBelow_ == 0) return;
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
  if (!e.propagationStopped) {
    // A table of its own, not a map: a key press takes nothing from the heap.
    static constexpr std::pair<std::string_view, const char*> actions[] = {
        {"Up", "up"},        {"Down", "down"},          {"Left", "left"},  {"Right", "right"},
        {"Return", "press"}, {"Keypad Enter", "press"}, {"Space", "press"}};
    for (const auto& [name, action] : actions)
      if (key == name) {
        navigate(action);
        break;
      }
  }
  return e;
}

KeyEvent Stage::releaseKey(const std::string& key) {
  KeyEvent e{key};
  keyUp.emitWhile([&e] { return !e.propagationStopped; }, e);
  return e;
}

void Stage::padAxisMoved(const std::string& axis, double value) {
  padAxes_[axis] = value;
  PadEvent e{axis, value};
  padAxis.emitWhile([&e] { return !e.propagationStopped; }, e);
  const bool x = axis == "leftx";
  if (!x && axis != "lefty") return;
  int& step = x ? stickStepX_ : stickStepY_;
  if (std::abs(value) < STICK_REST_TILT) step = 0;
  const int tilt = value >= STICK_STEP_TILT ? 1 : value <= -STICK_STEP_TILT ? -1 : 0;
  if (tilt == 0 || tilt == step) return;
  step = tilt;
  if (!e.propagationStopped) moveFocus(x ? tilt : 0, x ? 0 : tilt);
}

void Stage::padButtonChanged(const std::string& button, bool down) {
  // A button reported twice the same way (a pad going while held) counts once.
  if (down ? !padButtons_.insert(button).second : padButtons_.erase(button) == 0) return;
  PadEvent e{button, down ? 1.0 : 0.0};
  padButton.emitWhile([&e] { return !e.propagationStopped; }, e);
  if (!down || e.propagationStopped) return;
  static const std::map<std::string, std::string> actions = {
      {"dpup", "up"}, {"dpdown", "down"}, {"dpleft", "left"}, {"dpright", "right"}, {"a", "press"}};
  if (auto it = actions.find(button); it != actions.end()) navigate(it->second);
}

void Stage::setPadsAttached(int count) {
  padsAttached_ = count;
  if (count == 0) padAxes_.clear();
  padsChanged.emit();
}

bool Stage::navigate(const std::string& action) {
  if (action == "press") return pressFocused();
  const int dx = action == "left" ? -1 : action == "right" ? 1 : 0;
  const int dy = action == "up" ? -1 : action == "down" ? 1 : 0;
  return moveFocus(dx, dy);
}

// ---- focus ------------------------------------------------------------------

void Stage::setFocus(Graphic* graphic) {
  Graphic* old = focused();
  if (old == graphic) return;
  if (old) old->setUiState(Graphic::FOCUS, false);
  focused_ = graphic;
  if (graphic) graphic->setUiState(Graphic::FOCUS, true);
}

bool Stage::isFocusable(const Graphic& g) const {
  if (g.stage() != this || !g.hasFocusLook() || !g.useHandCursor || !g.mouseEnabled) return false;
  for (const Graphic* p = &g; p; p = p->parent()) {
    if (!p->visible) return false;
    if (p != &g && !p->mouseChildren) return false;
  }
  if (const Graphic* m = modal(); m && !m->contains(g)) return false;
  const Rect b = g.getBounds(nullptr);
  return b.width > 0 && b.height > 0 && b.right() > 0 && b.bottom() > 0 && b.x < fullScreenWidth &&
         b.y < fullScreenHeight;
}

// A walk, not a list: a key press that works the focus takes nothing from the heap.
template <typename Visit>
bool Stage::forEachFocusable(Graphic& g, Visit& visit) const {
  if (!g.visible) return true;
  if (g.hasFocusLook() && g.useHandCursor) return !isFocusable(g) || visit(g);
  if (!g.mouseChildren) return true;
  for (std::size_t i = 0; i < g.numChildren(); ++i)
    if (!forEachFocusable(*g.childAt(i), visit)) return false;
  return true;
}

void Stage::refreshFocus(bool force) {
  if (Graphic* f = focused()) {
    if (isFocusable(*f))
      force = false;
    else {
      setFocus(nullptr);
      force = true;
    }
  }
  if (treeChanged_) {
    if (mouseInside_) pointerHover(mouseX_, mouseY_);
    if (!focused()) force = true;
  }
  treeChanged_ = false;
  if (!force) return;
  // The first one marked primary, else the first one.
  Graphic* pick = nullptr;
  auto visit = [&pick](Graphic& g) {
    if (!pick || (g.art() && g.art()->primary)) pick = &g;
    return !(g.art() && g.art()->primary);
  };
  if (focusLooks_ > 0) forEachFocusable(*this, visit);
  setFocus(pick);
}

bool Stage::moveFocus(int dx, int dy) {
  refreshFocus(true);
  Graphic* from = focused();
  if (!from || (dx == 0 && dy == 0)) return false;
  const Rect a = from->getBounds(nullptr);
  const double ax = a.x + a.width / 2, ay = a.y + a.height / 2;
  // The nearest one whose centre lies beyond the edge that way; what lies
  // beside the path counts double, and a graphic that overlaps the path
  // sideways counts as straight ahead.
  Graphic* best = nullptr;
  double bestScore = 0;
  auto visit = [&](Graphic& g) {
    if (&g == from) return true;
    const Rect b = g.getBounds(nullptr);
    const double bx = b.x + b.width / 2, by = b.y + b.height / 2;
    const double along = dx != 0 ? (bx - ax) * dx : (by - ay) * dy;
    // Only what lies beyond the focused graphic's edge that way.
    const double edge = dx != 0 ? a.width / 2 : a.height / 2;
    if (along <= edge) return true;
    const double gap = dx != 0 ? std::max({0.0, b.y - a.bottom(), a.y - b.bottom()})
                               : std::max({0.0, b.x - a.right(), a.x - b.right()});
    const double offset = dx != 0 ? std::abs(by - ay) : std::abs(bx - ax);
    const double score = along + 2 * gap + 0.1 * offset;
    if (!best || score < bestScore) best = &g, bestScore = score;
    return true;
  };
  forEachFocusable(*this, visit);
  if (!best) return false;
  setFocus(best);
  return true;
}

void Stage::clickTarget(Graphic& target) {
  bool button = false;
  for (const Graphic* g = &target; g && !button; g = g->parent()) button = g->useHandCursor;
  target.dispatchClick(target);
  if (button) buttonPressed.emit();
}

bool Stage::pressFocused() {
  refreshFocus(true);
  Graphic* g = focused();
  if (!g) return false;
  clickTarget(*g);
  return true;
}

// ---- hover and pressed looks ----------------------------------------------------

// The graphic that takes a click at the point and shows a hand cursor, as far
// as the modal lets anything take it.
Graphic* Stage::buttonAt(double px, double py) {
  Graphic* g = hitTarget(px, py);
  while (g && !g->useHandCursor) g = g->parent();
  if (g && modal() && !onModal(g)) return nullptr;
  return g;
}

void Stage::setHovered(Graphic* graphic) {
  Graphic* old = hovered_.get();
  if (old == graphic) return;
  if (old) old->setUiState(Graphic::OVER, false);
  hovered_ = graphic;
  if (graphic) graphic->setUiState(Graphic::OVER, true);
}

void Stage::pointerHover(double px, double py) {
  mouseInside_ = true;
  mouseX_ = px;
  mouseY_ = py;
  setHovered(buttonAt(px, py));
}

void Stage::pointerLeft() {
  mouseInside_ = false;
  setHovered(nullptr);
}

void Stage::setModal(Graphic* graphic) {
  modal_ = graphic;
}

bool Stage::onModal(const Graphic* target) const {
  const Graphic* m = modal();
  return m && target && m->contains(*target);
}

void Stage::pointerDown(int id, double px, double py) {
  Graphic* target = hitTarget(px, py);
  presses_[id] = Press{target, px, py};
  if (Graphic* button = buttonAt(px, py)) {
    button->setUiState(Graphic::DOWN, true);
    pressedLooks_[id] = button;
  }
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
  if (auto look = pressedLooks_.find(id); look != pressedLooks_.end()) {
    if (Graphic* button = look->second.get()) button->setUiState(Graphic::DOWN, false);
    pressedLooks_.erase(look);
  }
  if (modalFingers_.erase(id) == 0 && touchMode == TouchMode::Points) touchEnd.emit(TouchEvent{id, px, py});
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  Press press = it->second;
  presses_.erase(it);
  // A target gone since the press (its screen left) is not looked at again.
  if (modal() && !onModal(press.target.get())) return;  // nothing beneath the modal acts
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
  Graphic* target = press.target.get();
  if (!target) return;
  Graphic* now = hitTarget(px, py);
  if (now != target) return;
  // The keyboard goes on from what the pointer pressed.
  for (Graphic* g = target; g; g = g->parent())
    if (g->useHandCursor) {
      if (isFocusable(*g)) setFocus(g);
      break;
    }
  clickTarget(*target);
}

void Stage::swipeGesture(int dx, int dy) {
  if (!modal()) swipe.emit(dx, dy);
}

Graphic* Stage::tap(double px, double py) {
  // The graphic under the finger before anything reacts to the press.
  const GraphicRef target = hitTarget(px, py);
  int id = 1;
  while (presses_.count(id)) ++id;
  pointerDown(id, px, py);
  pointerUp(id, px, py);
  return target.get();
}

bool Stage::handCursorAt(double px, double py) {
  for (Graphic* g = hitTarget(px, py); g; g = g->parent())
    if (g->useHandCursor) return true;
  return false;
}

}  // namespace ts
