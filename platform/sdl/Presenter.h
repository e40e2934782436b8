#pragma once
// Where a software renderer's frames go when the output has buffers of its
// own: the renderer composes each frame into one of them (the output
// surface's pixels switched to that buffer, so SDL's own copies land there
// too) and the presenter shows it, while the next frame is composed into
// another buffer. A buffer holds the frame last composed into it, so the
// renderer composes into it again only where the drawings differ from that
// frame. Private to platform/sdl.
//
// The window's presenter puts the buffers on an X server through shared
// memory (X11Presenter.h); tests use buffers in memory.
#include <SDL2/SDL.h>

#include <vector>

namespace ts {

class Presenter {
 public:
  struct Buffer {
    int index = -1;     // 0 .. buffers() - 1; -1: none to be had (the presenter has failed)
    bool lost = false;  // every buffer's pixels are unknown (made anew, at another size)
  };

  virtual ~Presenter() = default;

  // How many buffers the frames go round at the output's present size (a
  // change of it comes with a `lost` buffer).
  virtual int buffers() const = 0;
  // Makes `output`'s pixels (the surface the renderer and SDL draw on, not
  // owned) the next buffer to compose into, once the display has finished
  // reading it. The buffers follow the output's size, format and pitch.
  virtual Buffer acquire(SDL_Surface* output) = 0;
  // Shows `boxes` (output pixels) of the buffer acquired last, all of its
  // pixels composed; returns at once, without waiting for the display. False:
  // it could not (the presenter is to be dropped).
  virtual bool present(int index, const std::vector<SDL_Rect>& boxes) = 0;
  // The output goes back to its own pixels (before the presenter goes, or to
  // be drawn without it).
  virtual void release() = 0;
};

}  // namespace ts
