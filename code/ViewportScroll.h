#pragma once
// The camera's scroll notification: how far the level container is to move
// this frame, in whole screen pixels.

struct ViewportScroll {
  static constexpr const char* ON_SCROLL = "on_scroll";
  const char* type = ON_SCROLL;
  int x = 0;
  int y = 0;
};
