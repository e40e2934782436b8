/*
 * Moves a graphic's property a step per frame tick, with the state shared between the Tween handle
 * and the tick callback. A constructor fills the State and calls start(), which ends any rival
 * tween, records the start value and subscribes step() to the stage. step() writes eased values
 * until the time is up, then calls finish() and the completion handler. The callback holds a weak
 * pointer, so the handle decides how long the state lives.
 */
#include "Tween.h"

#include <algorithm>
#include <map>

#include "Stage.h"

namespace ts {

struct Tween::State {
  Graphic* target = nullptr;  // not owned; valid while `life` has not expired
  std::weak_ptr<const int> life;
  TweenProperty property = TweenProperty::X;
  double from = 0, to = 0;
  // May be fractional: 0.05 seconds is 1.5 ticks, so the end value is set on the second tick.
  double ticks = 0;  // duration
  int elapsed = 0;
  Easing easing = Easing::Linear;
  std::function<void()> onComplete;
  Subscription tick;
  bool running = false;
};

namespace {

// The running tween of each (graphic, property), to replace it by a new one.
using Slot = std::pair<const Graphic*, TweenProperty>;
std::map<Slot, std::weak_ptr<Tween::State>>& runningTweens() {
  static std::map<Slot, std::weak_ptr<Tween::State>> tweens;
  return tweens;
}

// Safe to repeat: the running flag makes a second call do nothing. The target pointer serves here
// as a map key and is not dereferenced, so this also works after the graphic is gone.
void finish(Tween::State& s) {
  if (!s.running) return;
  s.running = false;
  s.tick.reset();
  auto& tweens = runningTweens();
  auto it = tweens.find({s.target, s.property});
  // An entry that belongs to another live tween is left in place.
  if (it != tweens.end() && (it->second.expired() || it->second.lock().get() == &s)) tweens.erase(it);
}

// Called each tick; the state is held by the caller for the whole step, so a
// completion handler may destroy the Tween handle.
void step(const std::shared_ptr<Tween::State>& s) {
  if (s->life.expired()) {
    finish(*s);
    return;
  }
  ++s->elapsed;
  // Capped at 1 so the last tick lands on the end value: with 1.5 ticks, 2 / 1.5 becomes 1.
  const double t = std::min(1.0, s->elapsed / s->ticks);
  setTweenValue(*s->target, s->property, s->from + (s->to - s->from) * ease(s->easing, t));
  if (t < 1) return;
  // Finished before the handler runs, so the handler sees a stopped tween and can start a new one
  // in the same slot.
  finish(*s);
  if (s->onComplete) s->onComplete();
}

void start(const std::shared_ptr<Tween::State>& s, Stage& stage, double seconds) {
  auto& tweens = runningTweens();
  const Slot slot{s->target, s->property};
  if (auto it = tweens.find(slot); it != tweens.end())
    if (auto old = it->second.lock()) finish(*old);
  // Read after the old tween has ended, so the new one continues from where that one stopped.
  s->from = tweenValue(*s->target, s->property);
  s->ticks = seconds * Tween::TICKS_PER_SECOND;
  if (s->ticks <= 0) {
    setTweenValue(*s->target, s->property, s->to);
    if (s->onComplete) s->onComplete();
    return;
  }
  s->running = true;
  tweens[slot] = s;
  std::weak_ptr<Tween::State> weak = s;
  s->tick = stage.enterFrame.connect([weak] {
    if (auto locked = weak.lock()) step(locked);
  });
}

}  // namespace

double ease(Easing easing, double t) {
  t = std::clamp(t, 0.0, 1.0);
  if (easing == Easing::Linear) return t;
  // The halves meet at 0.5; 0.25 gives 0.125 and 0.75 gives 0.875.
  return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

double tweenValue(const Graphic& g, TweenProperty property) {
  switch (property) {
    case TweenProperty::X:
      return g.x;
    case TweenProperty::Y:
      return g.y;
    case TweenProperty::Alpha:
      return g.alpha;
    case TweenProperty::ScaleX:
      return g.scaleX;
    case TweenProperty::ScaleY:
      return g.scaleY;
    case TweenProperty::Rotation:
      return g.rotation();
  }
  return 0;
}

void setTweenValue(Graphic& g, TweenProperty property, double value) {
  switch (property) {
    case TweenProperty::X:
      g.x = value;
      break;
    case TweenProperty::Y:
      g.y = value;
      break;
    case TweenProperty::Alpha:
      g.alpha = value;
      break;
    case TweenProperty::ScaleX:
      g.scaleX = value;
      break;
    case TweenProperty::ScaleY:
      g.scaleY = value;
      break;
    case TweenProperty::Rotation:
      g.setRotation(value);
      break;
  }
}

Tween::Tween(Stage& stage, Graphic& target, TweenProperty property, double to, double seconds, Easing easing,
             std::function<void()> onComplete)
    : state_(std::make_shared<State>()) {
  state_->target = &target;
  state_->life = target.lifeToken();
  state_->property = property;
  state_->to = to;
  state_->easing = easing;
  state_->onComplete = std::move(onComplete);
  start(state_, stage, seconds);
}

Tween::Tween(Stage& stage, Graphic& target, TweenProperty property, double from, double to, double seconds,
             Easing easing, std::function<void()> onComplete) {
  // Must come first, because start() takes its start value from the property.
  setTweenValue(target, property, from);
  *this = Tween(stage, target, property, to, seconds, easing, std::move(onComplete));
}

Tween::~Tween() {
  stop();
}

Tween::Tween(Tween&& o) noexcept : state_(std::move(o.state_)) {}

Tween& Tween::operator=(Tween&& o) noexcept {
  if (this != &o) {
    stop();
    state_ = std::move(o.state_);
  }
  return *this;
}

void Tween::stop() {
  if (state_) finish(*state_);
  state_.reset();
}

bool Tween::running() const {
  // Also false between the graphic's destruction and the tick that notices it.
  return state_ && state_->running && !state_->life.expired();
}

}  // namespace ts
