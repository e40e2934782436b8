#pragma once
// Pixel work on the renderer's bitmaps (cairo image surfaces, premultiplied
// ARGB): turning one by resampling, fading one, and making SDL's straight
// alpha of one.
#include <cairo.h>

#include "../Geometry.h"
#include "Compose.h"

namespace ts::pixels {

// Resamples premultiplied pixels (bilinear): each pixel centre of `to` takes
// the colour at the point `back` maps it to in `from`. Pixels whose point lies
// outside `from` are cleared: the outermost pixels of `from` are transparent
// padding, so nothing of the ink is lost. Every pixel of `to` is written.
void resample(cairo_surface_t* from, cairo_surface_t* to, const Matrix& back);

// Row y of that resampling into a picture `toW` pixels wide, from a picture
// of fromW x fromH: its pixels first <= x < end have their points inside
// (`walk` is the first one's), the rest are clear. Composing a turned picture
// straight into the screen takes its rows from here, so its pixels are those
// of `resample`.
struct ResampledRow {
  int first = 0, end = 0;
  compose::RowWalk walk{};
};
ResampledRow resampledRow(const Matrix& back, int fromW, int fromH, int toW, int y);

// Multiplies premultiplied pixels, all four channels, by fade / 255 (rounded).
void fade(cairo_surface_t* image, int fade);

// Cairo keeps colours premultiplied by alpha; SDL textures blend straight
// alpha. Converts rows of w ARGB pixels, `stride` bytes apart, in place.
void unpremultiply(unsigned char* data, int w, int h, int stride);

}  // namespace ts::pixels
