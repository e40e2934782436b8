#pragma once
// Viewport: the camera. It keeps the car on a focus point of the screen by
// asking for the level container to be moved, but never toward a side where
// the level's background no longer reaches far enough past the screen edge.
//
// Units: screen pixels throughout. The focus rectangle belongs to the level's
// run (`dreptunghi`, 1 x 1, whole-pixel x and y); the viewport keeps a reference
// to it, so moving it there moves the camera's target.
//
// Lifetime: one viewport per level run; the rectangle, the container and the
// actor outlive it (the run drops the viewport when it tears the level down).
#include "../platform/Geometry.h"
#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "ViewportScroll.h"

class Viewport {
 public:
  // Takes the background `bg` of the container's child "graphics" and measures
  // it once: its width and height on screen, both scaled by `rescaleRatio`
  // (the container's scale).
  Viewport(ts::Rect& rectangle, ts::Graphic& container, ts::Graphic& actor, int screenWidth, int screenHeight,
           double rescaleRatio);

  // Works out this frame's scroll and sends it when it is not zero. Runs in the
  // level update; the handlers move the container at once.
  void updateViewport();

  ts::Signal<const ViewportScroll&> scrolled;  // ViewportScroll::ON_SCROLL

  ts::Rect& _viewRectangle;
  ts::Graphic& _container;           // non-owning: the level container
  ts::Graphic* _graphics = nullptr;  // non-owning: the background; nullptr when the level art has none
  ts::Graphic& _actor;               // non-owning: the hull graphic
  int _gh = 0, _ge = 0;              // the background's width and height on screen
  int _wh = 0, _he = 0;              // the screen's width and height

  // Of the last update.
  ts::Point graphicsPosition;  // the background's top-left corner on screen, not rounded
  ts::Point actorPosition;     // the car's origin on screen
  int actorX = 0, actorY = 0;  // the same, truncated toward zero
  int x = 0, y = 0;            // the scroll
};
