#pragma once
// A frame's drawings, in order, recorded while the display tree is walked and
// carried out once the walk is done, so that a frame can be held against the
// one before it: when every drawing is the same (the same bitmaps at the same
// places, with the same alpha), nothing needs composing or presenting again;
// when only some differ, only the screen's boxes they reach are composed again
// and shown. Private to platform/sdl.
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "../Geometry.h"
#include "Owners.h"

namespace ts {

struct FrameOp {
  enum class Kind : std::uint8_t {
    Pixels,  // a bitmap's premultiplied pixels composed into the software screen
    Fill,    // one opaque colour filled into the software screen
    Copy,    // SDL copies (stretches, turns) a texture
    Clear,   // SDL clears the whole output to black
    Turned   // an upright bitmap's pixels turned (resampled) straight into the software screen, and blended
  };
  Kind kind = Kind::Fill;
  bool copy = false;    // Pixels: opaque and unfaded, copied; Copy: drawn without blending
  bool turned = false;  // Copy: drawn with SDL_RenderCopyExF (an angle or a flip)
  std::uint8_t alpha = 255;
  std::uint8_t flip = 0;     // Copy: SDL_RendererFlip
  std::uint32_t colour = 0;  // Fill
  std::uint64_t bitmap = 0;  // the serial of the bitmap drawn (0: none); Turned: of the upright one
  int turn = 0;              // Turned: the turn step
  // Pixels: bitmap pixels; Turned: pixels of the turned picture; Copy: texture
  // pixels (w == 0: the whole texture).
  SDL_Rect from{0, 0, 0, 0};
  SDL_Rect to{0, 0, 0, 0};    // Pixels, Fill, Turned: screen pixels (the same size as `from`)
  SDL_FRect dst{0, 0, 0, 0};  // Copy: where SDL draws it
  double angle = 0;           // Copy: degrees clockwise
  // What carrying it out needs; not part of the drawing's identity.
  Image image;  // Pixels: a share of the bitmap's pixels, readable whatever the cache drops
  const unsigned char* pixels = nullptr;
  int stride = 0;
  SDL_Texture* texture = nullptr;  // Copy
  // Turned: the upright's size, the turned picture's width, and its pixels
  // back to the upright's.
  int uprightW = 0, uprightH = 0, turnedW = 0;
  Matrix back;

  // The same drawing as `o`: the same bitmap, place, alpha and way of drawing.
  bool sameDrawing(const FrameOp& o) const;
  // The screen pixels it may change (a margin round SDL's stretched or turned
  // copies); the whole output for a Clear.
  SDL_Rect reach(int screenW, int screenH) const;
};

namespace damage {

// The boxes of a screen of w x h where the drawings `now` may leave other
// pixels than `before` did: the reach of every drawing that is not the same at
// the same place in the order (the lists lined up by their common beginning and
// end). Empty when the two lists are the same drawing.
std::vector<SDL_Rect> between(const std::vector<FrameOp>& before, const std::vector<FrameOp>& now, int w, int h);

// Joins the boxes into at most `most` boxes that do not overlap and cover
// every one of them: overlapping boxes (and, past `most`, the two whose
// joining adds the least area) become the box round both. A result that would
// cover most of the screen is the whole screen.
void join(std::vector<SDL_Rect>& boxes, std::size_t most, int w, int h);

// Grows the boxes so that each SDL copy of `ops` (stretched or turned, which
// SDL must draw whole) that reaches into one lies wholly inside it.
void takeInCopies(std::vector<SDL_Rect>& boxes, const std::vector<FrameOp>& ops, std::size_t most, int w, int h);

}  // namespace damage

}  // namespace ts
