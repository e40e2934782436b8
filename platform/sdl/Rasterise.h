#pragma once
// Making bitmaps: cairo drawings rasterised at an exact on-screen scale and
// angle, and upright bitmaps turned. A bitmap made here has its pixels and its
// spans, and no texture yet; empty when there is no ink (or no memory).
#include <cairo.h>

#include <functional>

#include "../Geometry.h"
#include "BitmapCache.h"

namespace ts::raster {

constexpr int PAD = 2;                // pixels around the ink, for anti-aliasing
constexpr int BANDED_AREA = 1 << 20;  // pictures of at least this many pixels are painted on several threads
constexpr int MAX_PAINTERS = 4;       // threads painting one picture

using Drawing = std::function<void(cairo_t*)>;

// `toRaster` is the linear part (no translation) from the drawing's
// coordinates to the raster's pixels. A picture whose side would pass
// `maxSide` is drawn at a lower scale (and stretched when drawn).
// `fade` (0 to 255) fades the whole picture, as a copy with that alpha would:
// where shapes overlap, the lower ones do not show through.
// A large picture (a level's background) is painted in horizontal bands on a
// few threads, each band its own cairo surface over the rows of one image;
// the drawing must then only read shared state. The bands differ from one
// pass only where cairo takes another path for a shape cut by the surface's
// edge: a few edge pixels of the whole picture, anti-aliased a little
// differently.
Bitmap rasterise(const Drawing& draw, Matrix toRaster, int maxSide, int fade = 255);

// The upright bitmap (with its pixels) turned by `turn` steps of
// steps::TURN_STEP: its pixels resampled (bilinear), as a graphic that keeps
// turning would otherwise have its art rasterised anew at every step. Made
// anew at every step of a turn, it is one span, blended whole (its clear
// corners are skipped as it is blended), rather than sorted into cells first.
Bitmap turned(const Bitmap& upright, int turn);

// What `turned` makes, without its pixels: the turned bitmap's size, its
// local coordinates to its pixels, and its pixels back to the upright's
// (what its pixels are resampled along).
struct TurnedShape {
  int w = 0, h = 0;
  Matrix toTexture, back;
};
TurnedShape turnedShape(const Bitmap& upright, int turn);

}  // namespace ts::raster
