#pragma once
// A tile that says no: a short shake from side to side (about a quarter of a
// second), then back where it stood. Used by the pickers for a locked car or
// level; one tile shakes at a time per picker.
#include <array>

#include "../platform/Graphic.h"
#include "../platform/GraphicRef.h"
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
    baseX_ = tile.x;
    step_ = 0;
    tick_ = stage->enterFrame.connect([this] { next(); });
  }
  void stop() {
    if (tile_) tile_->x = baseX_;
    tile_.reset();
    tick_.reset();
  }
  bool running() const { return static_cast<bool>(tile_); }

 private:
  void next() {
    if (!tile_) return tick_.reset();
    if (step_ >= STEPS.size()) return stop();
    tile_->x = baseX_ + STEPS[step_++];
  }

  ts::GraphicRef tile_;
  double baseX_ = 0;
  std::size_t step_ = 0;
  ts::Subscription tick_;
};
