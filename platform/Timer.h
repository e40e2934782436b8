#pragma once
// A repeating timer: calls its handler every `periodMs` milliseconds of the
// platform's clock, checked at each frame tick of the stage (so it fires at
// most once per tick, and waits while the frame rate is 0). Destroying the
// Timer (or stop()) ends it; the handler may do so itself.
#include <cstdint>
#include <functional>
#include <memory>

#include "Signal.h"

namespace ts {

class Platform;
class Stage;

class Timer {
 public:
  Timer() = default;  // not running
  // Starts at once; the first call comes one period from now. `stage` and
  // `clock` are not owned and must outlive the running timer. A period of 0
  // or less fires at every tick.
  Timer(Stage& stage, const Platform& clock, std::int64_t periodMs, std::function<void()> onTimer);
  ~Timer();
  Timer(Timer&&) noexcept;
  Timer& operator=(Timer&&) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void stop();
  bool running() const;
  // Calls made so far.
  int count() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ts
