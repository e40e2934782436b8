#include "Timer.h"

#include "Platform.h"
#include "Stage.h"

namespace ts {

struct Timer::State {
  const Platform* clock = nullptr;  // not owned
  std::int64_t period = 0;
  std::int64_t due = 0;  // clock time of the next call
  int count = 0;
  std::function<void()> onTimer;
  Subscription tick;
};

namespace {

void check(const std::shared_ptr<Timer::State>& s) {
  const std::int64_t now = s->clock->millis();
  if (now < s->due) return;
  // One call per tick: after a long stall the timer resumes its rhythm
  // instead of firing a burst.
  s->due = s->period > 0 && now < s->due + s->period ? s->due + s->period : now + s->period;
  ++s->count;
  // The state stays alive through the call even if the handler destroys the Timer.
  s->onTimer();
}

}  // namespace

Timer::Timer(Stage& stage, const Platform& clock, std::int64_t periodMs, std::function<void()> onTimer)
    : state_(std::make_shared<State>()) {
  state_->clock = &clock;
  state_->period = std::max<std::int64_t>(0, periodMs);
  state_->due = clock.millis() + state_->period;
  state_->onTimer = std::move(onTimer);
  std::weak_ptr<State> weak = state_;
  state_->tick = stage.enterFrame.connect([weak] {
    if (auto s = weak.lock(); s && s->onTimer) check(s);
  });
}

Timer::~Timer() {
  stop();
}

Timer::Timer(Timer&& o) noexcept : state_(std::move(o.state_)) {}

Timer& Timer::operator=(Timer&& o) noexcept {
  if (this != &o) {
    stop();
    state_ = std::move(o.state_);
  }
  return *this;
}

void Timer::stop() {
  if (state_) state_->tick.reset();
  state_.reset();
}

bool Timer::running() const {
  return state_ && state_->tick.active();
}
int Timer::count() const {
  return state_ ? state_->count : 0;
}

}  // namespace ts
