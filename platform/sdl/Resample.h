#pragma once
// Pixel work on the renderer's bitmaps (cairo image surfaces, premultiplied
// ARGB): turning one by resampling, fading one, and making SDL's straight
// alpha of one.
#include <cairo.h>

#include "../Geometry.h"

namespace ts::pixels {

// Resamples premultiplied pixels (bilinear): each pixel centre of `to` takes
// the colour at the point `back` maps it to in `from`. Pixels whose point lies
// outside `from` are cleared: the outermost pixels of `from` are transparent
// padding, so nothing of the ink is lost. Every pixel of `to` is written.
void resample(cairo_surface_t* from, cairo_surface_t* to, const Matrix& back);

// Multiplies premultiplied pixels, all four channels, by fade / 255 (rounded).
void fade(cairo_surface_t* image, int fade);

// Cairo keeps colours premultiplied by alpha; SDL textures blend straight
// alpha. Converts rows of w ARGB pixels, `stride` bytes apart, in place.
void unpremultiply(unsigned char* data, int w, int h, int stride);

}  // namespace ts::pixels
