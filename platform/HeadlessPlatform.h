#pragma once
// The platform of a headless run: no window, no audio; a virtual clock that
// advances one frame period of the running frame rate per frame (exactly
// 1000 ms per 30 frames at 30, per 60 at 60; a stopped game's frames count as
// 30 a second), so a run is reproducible.
#include <vector>

#include "Platform.h"

namespace ts {

class HeadlessPlatform : public Platform {
 public:
  std::int64_t millis() const override { return static_cast<std::int64_t>(microseconds_ / 1000); }
  // One frame period at `frameRate` ticks a second passes (whether or not
  // ticks run); a rate of 0 or less passes a 30th of a second.
  void advanceFrame(int frameRate = 30) {
    const int rate = frameRate > 0 ? frameRate : 30;
    // Whole frames of a second add up exactly; a remainder is carried.
    remainder_ += 1000000;
    microseconds_ += remainder_ / rate;
    remainder_ %= rate;
  }
  void renderNow() override { ++immediateRedraws; }
  void keepAwake(bool on) override { awake = on; }
  void exitApplication() override { exit_ = true; }
  bool exitRequested() const override { return exit_; }

  int immediateRedraws = 0;
  bool awake = false;
  std::vector<std::string> openedUrls;

 protected:
  void launchUrl(const std::string& url) override { openedUrls.push_back(url); }

 private:
  std::uint64_t microseconds_ = 0;
  std::uint64_t remainder_ = 0;  // millionths of a second times the rate, not yet counted
  bool exit_ = false;
};

}  // namespace ts
