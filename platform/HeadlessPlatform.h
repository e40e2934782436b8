#pragma once
// The platform of a headless run: no window, no audio; a virtual clock that
// advances exactly 1000 ms per 30 frames, so a run is reproducible.
#include <vector>

#include "Platform.h"

namespace ts {

class HeadlessPlatform : public Platform {
 public:
  std::int64_t millis() const override { return static_cast<std::int64_t>(frames_ * 1000 / 30); }
  // One frame period of virtual time passes (whether or not ticks run).
  void advanceFrame() { ++frames_; }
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
  std::uint64_t frames_ = 0;
  bool exit_ = false;
};

}  // namespace ts
