#pragma once
// Property tweens: one numeric property of a graphic animated from a start to
// an end value over a time, driven by the stage's frame ticks. Time is counted
// in ticks (seconds = ticks / 30), so a headless run animates exactly as the
// window does; while the frame rate is 0 a tween waits.
//
// The Tween object is the animation's handle: destroying it (or stop()) ends
// the animation where it is. A new tween of the same property of the same
// graphic replaces the running one, which stops where it was. A tween whose
// graphic is destroyed ends quietly at the next tick.
#include <functional>
#include <memory>

#include "Signal.h"

namespace ts {

class Graphic;
class Stage;

enum class TweenProperty { X, Y, Alpha, ScaleX, ScaleY, Rotation };

enum class Easing {
  Linear,
  EaseInOut,  // quadratic: slow start, slow end
};

// The eased fraction of the way at time fraction t in [0, 1].
double ease(Easing easing, double t);

double tweenValue(const Graphic& g, TweenProperty property);
void setTweenValue(Graphic& g, TweenProperty property, double value);

class Tween {
 public:
  static constexpr double TICKS_PER_SECOND = 30;

  Tween() = default;  // no animation
  // Animates from the property's current value to `to` over `seconds`. The
  // graphic is not owned; `stage` supplies the ticks (not owned, need not
  // outlive the tween). A duration of 0 or less sets the end value at once.
  // `onComplete` runs once, after the tick that sets the end value.
  Tween(Stage& stage, Graphic& target, TweenProperty property, double to, double seconds, Easing easing,
        std::function<void()> onComplete = {});
  // As above, starting by setting the property to `from`.
  Tween(Stage& stage, Graphic& target, TweenProperty property, double from, double to, double seconds, Easing easing,
        std::function<void()> onComplete = {});
  ~Tween();
  Tween(Tween&&) noexcept;
  Tween& operator=(Tween&&) noexcept;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Ends the animation where it is; onComplete does not run.
  void stop();
  // Still animating.
  bool running() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ts
