/*
 * Maps and scales premultiplied 32-bit pixels held in cairo image surfaces. For a turn,
 * resampledRow works out which stretch of a target row has its source points inside the picture;
 * resample clears the rest of the row and hands the stretch to compose::resampleRow. fade and
 * unpremultiply change pixels in place through tables of rounded results. Where a cairo surface is
 * passed, it is flushed before its memory is touched and marked dirty after writing, as cairo
 * requires for direct access.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Compose.h"

namespace ts::pixels {

namespace {

// straight[a][c]: the straight-alpha value of premultiplied channel c at alpha a.
struct Unpremultiply {
  std::uint8_t straight[256][256];
  Unpremultiply() {
    for (int c = 0; c < 256; ++c) straight[0][c] = 0;
    // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. The cap
    // matters only for a channel above its alpha, which premultiplied pixels do not have.
    for (int a = 1; a < 256; ++a)
      for (int c = 0; c < 256; ++c) straight[a][c] = static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
  }
};

}  // namespace

void unpremultiply(unsigned char* data, int w, int h, int stride) {
  static const Unpremultiply table;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      const std::uint8_t* un = table.straight[a];
      row[x] = (a << 24) | (std::uint32_t{un[(p >> 16) & 0xff]} << 16) | (std::uint32_t{un[(p >> 8) & 0xff]} << 8) |
               un[p & 0xff];
    }
  }
}

ResampledRow resampledRow(const Matrix& back, int fromW, int fromH, int toW, int y) {
  constexpr double ONE = 65536;
  // Sample points strictly inside [0, fromW - 1) x [0, fromH - 1): four pixels to mix.
  const double maxU = fromW - 1.001, maxV = fromH - 1.001;
  // The point of the pixel centre (0.5, y + 0.5), in pixel-centre coordinates of `from`.
  const double u0 = back.a * 0.5 + back.c * (y + 0.5) + back.tx - 0.5;
  const double v0 = back.b * 0.5 + back.d * (y + 0.5) + back.ty - 0.5;
  // The pixels of this row whose point lies inside: lo <= x < hi.
  double lo = 0, hi = toW;
  // Narrows lo and hi to the x for which p0 + x * dp lies in 0 to max. With no turn and fromW =
  // 10, u0 is 0 and the step 1, so b = 8.999 and hi = 9: the last column is left out, having no
  // right neighbour to mix with.
  auto within = [&lo, &hi](double p0, double dp, double max) {
    if (std::abs(dp) < 1e-12) {
      if (p0 < 0 || p0 > max) hi = lo;
      return;
    }
    double a = (0 - p0) / dp, b = (max - p0) / dp;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::ceil(a)), hi = std::min(hi, std::floor(b) + 1);
  };
  within(u0, back.a, maxU);
  within(v0, back.b, maxV);
  // Stepped along the row in 16.16 fixed point; points that rounding puts
  // just outside are cleared.
  ResampledRow row;
  row.first = std::clamp(static_cast<int>(lo), 0, toW);
  row.end = std::clamp(static_cast<int>(hi), row.first, toW);
  if (row.first >= row.end) return row;
  row.walk.u = std::llround((u0 + back.a * row.first) * ONE);
  row.walk.v = std::llround((v0 + back.b * row.first) * ONE);
  row.walk.du = std::llround(back.a * ONE);
  row.walk.dv = std::llround(back.b * ONE);
  // The limits go along because the rounded step can drift by half a unit a pixel: after 1000
  // pixels that is 500 / 65536, about 0.008, more than the 0.001 kept back above.
  row.walk.limU = static_cast<std::int64_t>(fromW - 1) << 16;
  row.walk.limV = static_cast<std::int64_t>(fromH - 1) << 16;
  return row;
}

void resample(cairo_surface_t* from, cairo_surface_t* to, const Matrix& back) {
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(from));
  auto* dst = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to));
  if (!src || !dst) return;
  const int sw = cairo_image_surface_get_width(from), sh = cairo_image_surface_get_height(from);
  const int dw = cairo_image_surface_get_width(to), dh = cairo_image_surface_get_height(to);
  const int sStride = cairo_image_surface_get_stride(from) / 4, dStride = cairo_image_surface_get_stride(to) / 4;
  for (int y = 0; y < dh; ++y) {
    const ResampledRow row = resampledRow(back, sw, sh, dw, y);
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dStride;
    // An empty row has end equal to first, so the two fills then cover all of it; the target may
    // start as unset memory.
    std::fill(out, out + row.first, 0u);
    std::fill(out + row.end, out + dw, 0u);
    if (row.first < row.end) compose::resampleRow(out + row.first, row.end - row.first, src, sStride, row.walk);
  }
  cairo_surface_mark_dirty(to);
}

void fade(cairo_surface_t* image, int fade) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  if (!data) return;
  std::uint8_t scaled[256];
  // One table serves alpha and colours alike, which keeps each colour no greater than its alpha;
  // 200 at fade 128 becomes 25727 / 255 = 100.
  for (int c = 0; c < 256; ++c) scaled[c] = static_cast<std::uint8_t>((c * fade + 127) / 255);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = data + y * stride;
    for (int i = 0; i < 4 * w; ++i) row[i] = scaled[row[i]];
  }
  cairo_surface_mark_dirty(image);
}

}  // namespace ts::pixels
