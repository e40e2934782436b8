#pragma once
// A tile that says no: a short shake from side to side (about a quarter of a
// second), then back where it stood. Used by the pickers for a locked car or
// level; one tile shakes at a time per picker.
#include <array>
#include <memory>

#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "../platform/Stage.h"

class TileShake {
 public:
  // Design pixels to the side, one step a frame, dying away.
  static constexpr std::array<double, 8> STEPS = {6, -6, 5, -5, 3, -3, 1.5, 0};

  void start(ts::Graphic& tile) {
    stop();
    ts::Stage* stage = tile.stage();
    if (!stage) return;
    tile_ = &tile;
    alive_ = tile.lifeToken();
    baseX_ = tile.x;
    step_ = 0;
    tick_ = stage->enterFrame.connect([this] { next(); });
  }
  void stop() {
    if (tile_ && !alive_.expired()) tile_->x = baseX_;
    tile_ = nullptr;
    tick_.reset();
  }
  bool running() const { return tile_ != nullptr && !alive_.expired(); }

 private:
  void next() {
    if (alive_.expired()) {
      tile_ = nullptr;
      return tick_.reset();
    }
    if (step_ >= STEPS.size()) return stop();
    tile_->x = baseX_ + STEPS[step_++];
  }

  ts::Graphic* tile_ = nullptr;  // non-owning, alive while alive_ is
  std::weak_ptr<const int> alive_;
  double baseX_ = 0;
  std::size_t step_ = 0;
  ts::Subscription tick_;
};
