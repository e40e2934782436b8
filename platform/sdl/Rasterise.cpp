#include "Rasterise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "RasterSteps.h"
#include "Resample.h"

namespace ts::raster {

namespace {

// An image surface over a buffer of its own that is not cleared first, for
// pictures whose every pixel is written next; empty when out of memory.
Image unclearedImage(int w, int h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(stride) * h));
  if (!data) return nullptr;
  Image image(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride));
  static cairo_user_data_key_t buffer;
  if (cairo_surface_set_user_data(image.get(), &buffer, data, std::free) != CAIRO_STATUS_SUCCESS) {
    image.reset();
    std::free(data);
  }
  return image;
}

// The picture painted in bands on threads; empty when the picture is small or
// no thread can be started (then it is painted in one pass).
Image paintInBands(const Drawing& draw, const cairo_matrix_t& paint, int w, int h) {
  const int threads = std::min({static_cast<int>(std::thread::hardware_concurrency()), MAX_PAINTERS, h / 64});
  if (static_cast<long>(w) * h < BANDED_AREA || threads < 2) return nullptr;
  Image image = unclearedImage(w, h);  // each band clears its own rows
  if (!image) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  auto paintRows = [&](int top, int bottom) {
    unsigned char* rows = data + static_cast<std::ptrdiff_t>(top) * stride;
    std::memset(rows, 0, static_cast<std::size_t>(stride) * (bottom - top));
    Image band(cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, w, bottom - top, stride));
    {
      Context cr(cairo_create(band.get()));
      cairo_matrix_t m = paint;
      m.y0 -= top;
      cairo_set_matrix(cr.get(), &m);
      draw(cr.get());
    }
    cairo_surface_flush(band.get());
  };
  std::vector<std::thread> workers;
  const auto bandTop = [&](int i) { return static_cast<int>(static_cast<long>(h) * i / threads); };
  try {
    for (int i = 1; i < threads; ++i) workers.emplace_back(paintRows, bandTop(i), bandTop(i + 1));
  } catch (const std::system_error&) {
    // Fewer threads than hoped: this one paints what no worker took.
  }
  const int taken = static_cast<int>(workers.size());
  paintRows(bandTop(0), bandTop(1));
  for (int i = taken + 1; i < threads; ++i) paintRows(bandTop(i), bandTop(i + 1));
  for (std::thread& t : workers) t.join();
  cairo_surface_mark_dirty(image.get());
  return image;
}

// Takes the image (premultiplied) into the bitmap with the spans of its ink
// (or one span for the whole, when `sortInk` is false).
void keep(Image image, Bitmap& b, bool sortInk) {
  cairo_surface_flush(image.get());
  const unsigned char* data = cairo_image_surface_get_data(image.get());
  if (!data) return;
  if (sortInk)
    b.spans = ink::spansOfPixels(data, b.w, b.h, cairo_image_surface_get_stride(image.get()));
  else
    b.spans = {ink::Span{ink::PixelRect{0, 0, b.w, b.h}, false}};
  b.pixels = std::move(image);
}

}  // namespace

Bitmap rasterise(const Drawing& draw, Matrix toRaster, int maxSide, int fade) {
  // Measure the ink first: strokes, miters and text may reach past the art's bounds.
  double ix, iy, iw, ih;
  {
    Image rec(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
      Context rc(cairo_create(rec.get()));
      const cairo_matrix_t measure{toRaster.a, toRaster.b, toRaster.c, toRaster.d, 0, 0};
      cairo_set_matrix(rc.get(), &measure);
      draw(rc.get());
    }
    cairo_recording_surface_ink_extents(rec.get(), &ix, &iy, &iw, &ih);
  }
  Bitmap b;
  if (iw <= 0 || ih <= 0) return b;
  const double over = std::max(iw, ih) / (maxSide - 2 * PAD - 2);
  if (over > 1) {
    toRaster.a /= over, toRaster.b /= over, toRaster.c /= over, toRaster.d /= over;
    ix /= over, iy /= over, iw /= over, ih /= over;
  }
  const int x0 = static_cast<int>(std::floor(ix)) - PAD, y0 = static_cast<int>(std::floor(iy)) - PAD;
  const int x1 = static_cast<int>(std::ceil(ix + iw)) + PAD, y1 = static_cast<int>(std::ceil(iy + ih)) + PAD;
  b.w = x1 - x0, b.h = y1 - y0;
  b.toTexture =
      Matrix{toRaster.a, toRaster.b, toRaster.c, toRaster.d, static_cast<double>(-x0), static_cast<double>(-y0)};
  const cairo_matrix_t paint{
      toRaster.a, toRaster.b, toRaster.c, toRaster.d, static_cast<double>(-x0), static_cast<double>(-y0)};
  Image image = paintInBands(draw, paint, b.w, b.h);
  if (!image) {
    image.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h));
    Context cr(cairo_create(image.get()));
    cairo_set_matrix(cr.get(), &paint);
    draw(cr.get());
  }
  if (fade < 255) pixels::fade(image.get(), fade);
  keep(std::move(image), b, true);
  return b;
}

TurnedShape turnedShape(const Bitmap& upright, int turn) {
  TurnedShape t;
  const Matrix& u = upright.toTexture;
  const Matrix spin = Matrix::fromTransform(0, 0, turn * steps::TURN_STEP, 1, 1);
  // Upright texture pixels to the turned raster, before its own offset.
  const Matrix fromUpright = spin * Matrix{1, 0, 0, 1, -u.tx, -u.ty};
  const Rect reach = fromUpright.apply(Rect{0, 0, static_cast<double>(upright.w), static_cast<double>(upright.h)});
  const int x0 = static_cast<int>(std::floor(reach.x)) - PAD, y0 = static_cast<int>(std::floor(reach.y)) - PAD;
  const int x1 = static_cast<int>(std::ceil(reach.right())) + PAD,
            y1 = static_cast<int>(std::ceil(reach.bottom())) + PAD;
  t.w = x1 - x0, t.h = y1 - y0;
  const Matrix shift{1, 0, 0, 1, static_cast<double>(-x0), static_cast<double>(-y0)};
  t.toTexture = shift * spin * Matrix{u.a, u.b, u.c, u.d, 0, 0};
  t.back = (shift * fromUpright).inverse();
  return t;
}

Bitmap turned(const Bitmap& upright, int turn) {
  Bitmap b;
  const TurnedShape t = turnedShape(upright, turn);
  b.w = t.w, b.h = t.h;
  b.toTexture = t.toTexture;
  // Every pixel is written by the resampling.
  Image image = unclearedImage(b.w, b.h);
  if (!image) return b;
  pixels::resample(upright.pixels.get(), image.get(), t.back);
  keep(std::move(image), b, false);
  return b;
}

}  // namespace ts::raster
