#include "SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "../Stage.h"
#include "ArtPainter.h"
#include "Compose.h"

namespace ts {

namespace {

constexpr int SCALE_STEPS_PER_OCTAVE = 16;
constexpr int MIN_SCALE_STEP = -6 * SCALE_STEPS_PER_OCTAVE;  // 1/64
constexpr int MAX_SCALE_STEP = 6 * SCALE_STEPS_PER_OCTAVE;   // 64x
constexpr double TURN_STEP = 0.5;                            // degrees between the angles art is rasterised at
constexpr int TURN_STEPS = 720;                              // 360 / TURN_STEP
constexpr int PAD = 2;                                       // pixels around the ink, for anti-aliasing
constexpr int DEFAULT_MAX_SIDE = 4096;     // largest texture side (64 MB), or the driver's limit if lower
constexpr std::uint64_t SWEEP_EVERY = 30;  // frames between releases of unused textures
constexpr std::uint64_t KEEP_UNUSED = 90;  // frames a texture may go unused before release
constexpr std::size_t KEEP_VARIANTS = 24;  // turned or faded bitmaps of one art kept when not in use
constexpr int CELL = 32;                   // side of the cells a bitmap's ink is sorted into, pixels
constexpr int WHOLE_AREA = 128 * 128;      // bitmaps up to this many pixels are drawn whole
constexpr int BANDED_AREA = 1 << 20;      // pictures of at least this many pixels are painted on several threads
constexpr int MAX_PAINTERS = 4;            // threads painting one picture
constexpr int BAND = 32;                   // rows of a software screen composed together

int scaleStep(double s) {
  const int q = static_cast<int>(std::lround(std::log2(s) * SCALE_STEPS_PER_OCTAVE));
  return std::clamp(q, MIN_SCALE_STEP, MAX_SCALE_STEP);
}

int turnStep(double degrees) {
  const int q = static_cast<int>(std::lround(degrees / TURN_STEP)) % TURN_STEPS;
  return q < 0 ? q + TURN_STEPS : q;
}

// The on-screen scale along the graphic's own axes: m = R(angle) * diag(sx, sy)
// (a shear from non-uniform parents is not kept). sy < 0 is a mirror image.
struct ScreenPose {
  double sx = 0, sy = 0, angle = 0;
};
ScreenPose poseOf(const Matrix& m) {
  ScreenPose p;
  p.sx = std::hypot(m.a, m.b);
  if (p.sx == 0) return p;
  p.sy = (m.a * m.d - m.b * m.c) / p.sx;
  p.angle = std::atan2(m.b, m.a) * 180.0 / M_PI;
  return p;
}

bool sameOwner(const std::weak_ptr<const int>& a, const std::weak_ptr<const int>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// straight[a][c]: the straight-alpha value of premultiplied channel c at alpha a.
struct Unpremultiply {
  std::uint8_t straight[256][256];
  Unpremultiply() {
    for (int c = 0; c < 256; ++c) straight[0][c] = 0;
    for (int a = 1; a < 256; ++a)
      for (int c = 0; c < 256; ++c) straight[a][c] = static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
  }
};

// What the pixels of a cell are: none drawn, all opaque, or some of each or
// translucent.
enum CellInk : std::uint8_t { CLEAR = 1, SOLID = 2, PARTIAL = 4 };

// What a cell holds, and its colour when all its pixels are one opaque
// colour (a stretch of bare floor).
struct Cell {
  std::uint8_t ink = 0;  // CellInk bits
  bool uniform = true;
  std::uint32_t colour = 0;
};

// Sorts premultiplied pixels into cells of CELL x CELL by their alpha.
std::vector<Cell> sortIntoCells(const unsigned char* data, int w, int h, int stride, int cellsX) {
  std::vector<Cell> cells(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>((h + CELL - 1) / CELL));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    Cell* cellRow = cells.data() + static_cast<std::size_t>(y / CELL) * cellsX;
    const bool firstRow = y % CELL == 0;
    for (int cx = 0; cx < cellsX; ++cx) {
      // Whole cells at a time: the AND and OR of the pixels tell all three
      // kinds, and whether the row is one colour.
      const int from = cx * CELL, to = std::min(w, from + CELL);
      std::uint32_t all = 0xffffffffu, any = 0;
      for (int x = from; x < to; ++x) all &= row[x], any |= row[x];
      std::uint8_t ink = 0;
      if ((all >> 24) == 255) {
        ink = SOLID;
      } else if ((any >> 24) == 0) {
        ink = CLEAR;
      } else {
        for (int x = from; x < to && ink != (CLEAR | SOLID | PARTIAL); ++x) {
          const std::uint32_t a = row[x] >> 24;
          ink |= a == 0 ? CLEAR : a == 255 ? SOLID : PARTIAL;
        }
      }
      Cell& cell = cellRow[cx];
      cell.ink |= ink;
      if (firstRow) cell.colour = row[from];
      cell.uniform = cell.uniform && ink == SOLID && all == any && row[from] == cell.colour;
    }
  }
  return cells;
}

// Cairo keeps colours premultiplied by alpha; SDL textures blend straight
// alpha. Converts rows of pixels in place.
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

// Resamples premultiplied pixels (bilinear): each pixel centre of `to` takes
// the colour at the point `back` maps it to in `from`. Pixels whose point lies
// outside `from` are cleared: the outermost pixels of `from` are transparent
// padding, so nothing of the ink is lost. Every pixel of `to` is written.
void resample(cairo_surface_t* from, cairo_surface_t* to, const Matrix& back) {
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  const auto* src = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(from));
  auto* dst = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to));
  if (!src || !dst) return;
  const int sw = cairo_image_surface_get_width(from), sh = cairo_image_surface_get_height(from);
  const int dw = cairo_image_surface_get_width(to), dh = cairo_image_surface_get_height(to);
  const int sStride = cairo_image_surface_get_stride(from) / 4, dStride = cairo_image_surface_get_stride(to) / 4;
  constexpr double ONE = 65536;
  // Sample points strictly inside [0, sw - 1) x [0, sh - 1): four pixels to mix.
  const double maxU = sw - 1.001, maxV = sh - 1.001;
  for (int y = 0; y < dh; ++y) {
    // The point of the pixel centre (0.5, y + 0.5), in pixel-centre coordinates of `from`.
    const double u0 = back.a * 0.5 + back.c * (y + 0.5) + back.tx - 0.5;
    const double v0 = back.b * 0.5 + back.d * (y + 0.5) + back.ty - 0.5;
    // The pixels of this row whose point lies inside: lo <= x < hi.
    double lo = 0, hi = dw;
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
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * dStride;
    // Stepped along the row in 16.16 fixed point; points that rounding puts
    // just outside are cleared.
    const int first = std::clamp(static_cast<int>(lo), 0, dw), end = std::clamp(static_cast<int>(hi), first, dw);
    std::fill(out, out + first, 0u);
    std::fill(out + end, out + dw, 0u);
    if (first >= end) continue;
    const std::int64_t fu = std::llround((u0 + back.a * first) * ONE), fv = std::llround((v0 + back.b * first) * ONE);
    const std::int64_t du = std::llround(back.a * ONE), dv = std::llround(back.b * ONE);
    const std::int64_t limU = static_cast<std::int64_t>(sw - 1) << 16, limV = static_cast<std::int64_t>(sh - 1) << 16;
    compose::resampleRow(out + first, end - first, src, sStride, compose::RowWalk{fu, fv, du, dv, limU, limV});
  }
  cairo_surface_mark_dirty(to);
}

// An image surface over a buffer of its own that is not cleared first, for
// pictures whose every pixel is written next; nullptr when out of memory.
cairo_surface_t* unclearedImage(int w, int h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(stride) * h));
  if (!data) return nullptr;
  cairo_surface_t* image = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
  static cairo_user_data_key_t buffer;
  if (cairo_surface_set_user_data(image, &buffer, data, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    std::free(data);
    return nullptr;
  }
  return image;
}

// Multiplies premultiplied pixels, all four channels, by fade / 255.
void fadePixels(cairo_surface_t* image, int fade) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  if (!data) return;
  std::uint8_t scaled[256];
  for (int c = 0; c < 256; ++c) scaled[c] = static_cast<std::uint8_t>((c * fade + 127) / 255);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = data + y * stride;
    for (int i = 0; i < 4 * w; ++i) row[i] = scaled[row[i]];
  }
  cairo_surface_mark_dirty(image);
}

}  // namespace

// A part of a bitmap drawn with one copy: opaque (copied) or not (blended).
struct Span {
  SDL_Rect rect;  // texture pixels
  bool opaque;
  bool uniform = false;      // every pixel is `colour` (opaque): filled, not copied
  std::uint32_t colour = 0;
};

namespace {

// The cells with ink, as few rectangles: runs of cells of one kind along each
// row of cells, joined with the same run of the rows below.
std::vector<Span> spansOf(const std::vector<Cell>& cells, int cellsX, int w, int h) {
  // 0 clear, 1 translucent in part, 2 opaque, 3 one opaque colour.
  auto kind = [&](std::size_t i) {
    const Cell& c = cells[i];
    return c.ink == CLEAR ? 0 : c.ink != SOLID ? 1 : c.uniform ? 3 : 2;
  };
  auto sameKind = [&](std::size_t i, std::size_t j) {
    const int k = kind(i);
    return k == kind(j) && (k != 3 || cells[i].colour == cells[j].colour);
  };
  struct Run {
    int from, to, kind;
    std::uint32_t colour;
    std::size_t span;
  };
  std::vector<Span> spans;
  std::vector<Run> above, here;
  const int cellsY = static_cast<int>(cells.size()) / cellsX;
  for (int cy = 0; cy < cellsY; ++cy) {
    here.clear();
    const std::size_t row = static_cast<std::size_t>(cy) * cellsX;
    const int top = cy * CELL, height = std::min(CELL, h - top);
    for (int cx = 0; cx < cellsX;) {
      const int k = kind(row + cx);
      const std::uint32_t colour = k == 3 ? cells[row + cx].colour : 0;
      int end = cx + 1;
      while (end < cellsX && sameKind(row + cx, row + end)) ++end;
      if (k != 0) {
        auto same = std::find_if(above.begin(), above.end(), [&](const Run& r) {
          return r.from == cx && r.to == end && r.kind == k && r.colour == colour;
        });
        if (same != above.end()) {
          spans[same->span].rect.h += height;
          here.push_back(*same);
        } else {
          const int left = cx * CELL;
          spans.push_back(Span{SDL_Rect{left, top, std::min(end * CELL, w) - left, height}, k >= 2, k == 3, colour});
          here.push_back(Run{cx, end, k, colour, spans.size() - 1});
        }
      }
      cx = end;
    }
    std::swap(above, here);
  }
  return spans;
}

}  // namespace

// A rasterised piece of art and where it sits in its graphic's local space.
// A software renderer keeps the premultiplied pixels and composes them into
// the screen itself; a texture is made from them only for a stretched or
// rotated copy. Otherwise the texture is what is drawn, and the pixels are
// kept only for upright art (to turn it from).
struct Bitmap {
  SDL_Texture* texture = nullptr;  // owned
  int w = 0, h = 0;
  Matrix toTexture;         // local coordinates to texture pixels
  std::vector<Span> spans;  // where the ink is
  std::uint64_t lastUsed = 0;  // frame number
  cairo_surface_t* pixels = nullptr;  // owned; premultiplied
  bool empty() const { return !texture && !pixels; }  // nothing to draw
};

struct ArtKey {
  const ArtClass* art;
  int frame, qx, qy;
  bool mirrored;
  int alpha;  // 0 to 255, baked into the pixels
  int turn;   // turn step of the on-screen angle
  auto tied() const { return std::tie(art, frame, qx, qy, mirrored, alpha, turn); }
  bool operator<(const ArtKey& o) const { return tied() < o.tied(); }
  bool sameArt(const ArtKey& o) const {
    return art == o.art && frame == o.frame && qx == o.qx && qy == o.qy && mirrored == o.mirrored;
  }
};

// A bitmap of one graphic: a text field's text or a cached subtree.
struct OwnBitmap {
  bool made = false;
  std::weak_ptr<const int> life;  // of the graphic it was made for
  std::uint64_t version = 0;
  int qx = 0, qy = 0;
  double view = 1;  // the view's scale it was made at (cached subtrees)
  Bitmap bitmap;
};

// What the renderer remembers of a graphic between frames (its renderCache).
struct GraphicMemory {
  double alpha = -1;  // the alpha it was last drawn with
  int turn = -1;      // the turn step it was last drawn at
};

struct SdlRenderer::Impl {
  SDL_Renderer* sdl = nullptr;  // drawn with
  bool ownsRenderer = false;
  bool software = false;
  SDL_Surface* surface = nullptr;  // owned, offscreen only
  SDL_Surface* screen = nullptr;   // the software output written straight into this frame, if any
  // Pieces of bitmaps (or, without pixels, black) waiting to be composed into
  // `screen`, in drawing order. They are composed a band of rows at a time,
  // so that the screen's rows stay in the cache while every piece over them
  // is copied or blended.
  struct Piece {
    const unsigned char* pixels;  // nullptr: filled with `colour`
    int stride;
    std::uint32_t colour;
    SDL_Rect from, to;  // bitmap pixels, screen pixels (same size)
    bool copy;          // opaque and unfaded
    Uint8 alpha;
  };
  std::vector<Piece> pending;
  // The output's pixels the stage is drawn into (the view, below).
  int width = 0, height = 0;
  // The view: the stage's own size, scaled by `viewScale` to fit the output
  // and centred in it (letterboxed), drawn at the output's real pixels.
  int stageW = 0, stageH = 0;
  double viewScale = 1;
  int viewX = 0, viewY = 0;
  int maxSide = DEFAULT_MAX_SIDE;
  int frames = 0;
  std::uint64_t frameNo = 0;
  std::uint64_t rasterised = 0;
  bool clearPending = false;
  ArtPainter painter;
  std::map<ArtKey, Bitmap> artBitmaps;
  std::unordered_map<const Graphic*, OwnBitmap> textBitmaps;
  std::unordered_map<const Graphic*, OwnBitmap> subtreeBitmaps;
  std::unique_ptr<SdlRenderer> shooter;  // window screenshots

  ~Impl() {
    releaseAll();
    if (ownsRenderer && sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }

  void release(Bitmap& b) {
    runPending();  // nothing queued may read freed pixels
    if (b.texture) SDL_DestroyTexture(b.texture);
    b.texture = nullptr;
    if (b.pixels) cairo_surface_destroy(b.pixels);
    b.pixels = nullptr;
  }
  void releaseAll() {
    for (auto& [k, b] : artBitmaps) release(b);
    for (auto& [g, o] : textBitmaps) release(o.bitmap);
    for (auto& [g, o] : subtreeBitmaps) release(o.bitmap);
    artBitmaps.clear();
    textBitmaps.clear();
    subtreeBitmaps.clear();
  }

  void drawStage(const Stage& stage);
  void fitView();
  bool mayLeaveUncleared() const;
  void clear();
  void clearAround(const SDL_Rect& kept);
  void drawTree(const Graphic& g, const Matrix& parent, double parentAlpha);
  void drawOwn(const Graphic& g, const Matrix& m, double alpha);
  Bitmap* artBitmap(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha, bool turning);
  Bitmap turned(const Bitmap& upright, int turn);
  cairo_surface_t* paintInBands(const std::function<void(cairo_t*)>& draw, const cairo_matrix_t& paint, int w, int h);
  void dropUnusedVariants(const ArtKey& key);
  Bitmap& subtreeBitmap(const Graphic& g, const Matrix& m);
  Bitmap& textBitmap(const Graphic& g, double sx, double sy);
  Bitmap rasterise(const std::function<void(cairo_t*)>& draw, Matrix toRaster, bool keepPixels = false,
                   int fade = 255);
  void upload(cairo_surface_t* image, Bitmap& b, bool keepPixels, bool sortInk = true);
  bool ensureTexture(Bitmap& b);
  SDL_Surface* writableScreen() const;
  void fill(const SDL_Rect& r);
  void runPending();
  bool onScreen(const Matrix& m, const Rect& local) const;
  void drawBitmap(Bitmap& b, const Matrix& m, double alpha, bool turnedAlready);
  void drawSpans(Bitmap& b, int x, int y, Uint8 alpha);
  const Span* largestOpaque(const Bitmap& b) const;
  void sweep();
};

// `toRaster` is the linear part (no translation) from the drawing's
// coordinates to the raster's pixels.
// `fade` (0 to 255) fades the whole picture, as a copy with that alpha would:
// where shapes overlap, the lower ones do not show through.
Bitmap SdlRenderer::Impl::rasterise(const std::function<void(cairo_t*)>& draw, Matrix toRaster, bool keepPixels,
                                    int fade) {
  ++rasterised;
  // Measure the ink first: strokes, miters and text may reach past the art's bounds.
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* rc = cairo_create(rec);
  const cairo_matrix_t measure{toRaster.a, toRaster.b, toRaster.c, toRaster.d, 0, 0};
  cairo_set_matrix(rc, &measure);
  draw(rc);
  cairo_destroy(rc);
  double ix, iy, iw, ih;
  cairo_recording_surface_ink_extents(rec, &ix, &iy, &iw, &ih);
  cairo_surface_destroy(rec);
  Bitmap b;
  if (iw <= 0 || ih <= 0) return b;
  // A bitmap too large for the driver is drawn at a lower scale and stretched.
  const double over = std::max(iw, ih) / (maxSide - 2 * PAD - 2);
  if (over > 1) {
    toRaster.a /= over, toRaster.b /= over, toRaster.c /= over, toRaster.d /= over;
    ix /= over, iy /= over, iw /= over, ih /= over;
  }
  const int x0 = static_cast<int>(std::floor(ix)) - PAD, y0 = static_cast<int>(std::floor(iy)) - PAD;
  const int x1 = static_cast<int>(std::ceil(ix + iw)) + PAD, y1 = static_cast<int>(std::ceil(iy + ih)) + PAD;
  b.w = x1 - x0, b.h = y1 - y0;
  b.toTexture = Matrix{toRaster.a, toRaster.b, toRaster.c, toRaster.d, static_cast<double>(-x0), static_cast<double>(-y0)};
  const cairo_matrix_t paint{toRaster.a, toRaster.b, toRaster.c, toRaster.d, static_cast<double>(-x0),
                             static_cast<double>(-y0)};
  cairo_surface_t* image = paintInBands(draw, paint, b.w, b.h);
  if (!image) {
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h);
    cairo_t* cr = cairo_create(image);
    cairo_set_matrix(cr, &paint);
    draw(cr);
    cairo_destroy(cr);
  }
  if (fade < 255) fadePixels(image, fade);
  upload(image, b, keepPixels);
  return b;
}

// A large picture (a level's background) painted in horizontal bands on a few
// threads, each band its own cairo surface over the rows of one image and
// clipped to them, so it costs a fraction of one pass; nullptr when the
// picture is small or no thread can be started (then it is painted in one
// pass). The drawing must only read shared state. The bands differ from one
// pass only where cairo takes another path for a shape cut by the surface's
// edge: a few edge pixels of the whole picture, anti-aliased a little
// differently.
cairo_surface_t* SdlRenderer::Impl::paintInBands(const std::function<void(cairo_t*)>& draw, const cairo_matrix_t& paint,
                                                 int w, int h) {
  const int threads = std::min({static_cast<int>(std::thread::hardware_concurrency()), MAX_PAINTERS, h / 64});
  if (static_cast<long>(w) * h < BANDED_AREA || threads < 2) return nullptr;
  cairo_surface_t* image = unclearedImage(w, h);  // each band clears its own rows
  if (!image) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto paintRows = [&](int top, int bottom) {
    unsigned char* rows = data + static_cast<std::ptrdiff_t>(top) * stride;
    std::memset(rows, 0, static_cast<std::size_t>(stride) * (bottom - top));
    cairo_surface_t* band = cairo_image_surface_create_for_data(rows, CAIRO_FORMAT_ARGB32, w, bottom - top, stride);
    cairo_t* cr = cairo_create(band);
    cairo_matrix_t m = paint;
    m.y0 -= top;
    cairo_set_matrix(cr, &m);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(band);
    cairo_surface_destroy(band);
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
  cairo_surface_mark_dirty(image);
  return image;
}

// The upright bitmap turned by `turn` steps: its pixels resampled (bilinear),
// as a graphic that keeps turning would otherwise have its art rasterised
// anew at every step.
Bitmap SdlRenderer::Impl::turned(const Bitmap& upright, int turn) {
  ++rasterised;
  Bitmap b;
  const Matrix& u = upright.toTexture;
  const Matrix spin = Matrix::fromTransform(0, 0, turn * TURN_STEP, 1, 1);
  // Upright texture pixels to the turned raster, before its own offset.
  const Matrix fromUpright = spin * Matrix{1, 0, 0, 1, -u.tx, -u.ty};
  const Rect reach = fromUpright.apply(Rect{0, 0, static_cast<double>(upright.w), static_cast<double>(upright.h)});
  const int x0 = static_cast<int>(std::floor(reach.x)) - PAD, y0 = static_cast<int>(std::floor(reach.y)) - PAD;
  const int x1 = static_cast<int>(std::ceil(reach.right())) + PAD, y1 = static_cast<int>(std::ceil(reach.bottom())) + PAD;
  b.w = x1 - x0, b.h = y1 - y0;
  const Matrix shift{1, 0, 0, 1, static_cast<double>(-x0), static_cast<double>(-y0)};
  b.toTexture = shift * spin * Matrix{u.a, u.b, u.c, u.d, 0, 0};
  // Every pixel is written by the resampling.
  cairo_surface_t* image = unclearedImage(b.w, b.h);
  if (!image) return b;
  resample(upright.pixels, image, (shift * fromUpright).inverse());
  // Made anew at every step of a turn: blended whole (its clear corners are
  // skipped as it is blended) rather than sorted into cells first.
  upload(image, b, false, false);
  return b;
}

// Takes the rasterised image (premultiplied) into the bitmap: sorts its ink
// into spans, and keeps it as the pixels (software) or turns it into a texture.
void SdlRenderer::Impl::upload(cairo_surface_t* image, Bitmap& b, bool keepPixels, bool sortInk) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  if (!data) {
    cairo_surface_destroy(image);
    return;
  }
  if (!sortInk) {
    b.spans = {Span{SDL_Rect{0, 0, b.w, b.h}, false}};
  } else {
    const int cellsX = (b.w + CELL - 1) / CELL;
    const std::vector<Cell> cells = sortIntoCells(data, b.w, b.h, stride, cellsX);
    if (b.w * b.h <= WHOLE_AREA) {
      bool opaque = true;
      for (const Cell& c : cells) opaque = opaque && c.ink == SOLID;
      b.spans = {Span{SDL_Rect{0, 0, b.w, b.h}, opaque}};
    } else {
      b.spans = spansOf(cells, cellsX, b.w, b.h);
    }
  }
  b.pixels = image;
  if (software) return;
  ensureTexture(b);
  if (!keepPixels) {
    cairo_surface_destroy(b.pixels);
    b.pixels = nullptr;
  }
}

// A texture of the bitmap's pixels, made when first needed.
bool SdlRenderer::Impl::ensureTexture(Bitmap& b) {
  if (b.texture) return true;
  if (!b.pixels) return false;
  const unsigned char* data = cairo_image_surface_get_data(b.pixels);
  const int stride = cairo_image_surface_get_stride(b.pixels);
  if (!data) return false;
  std::vector<unsigned char> straight(data, data + static_cast<std::size_t>(stride) * b.h);
  unpremultiply(straight.data(), b.w, b.h, stride);
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, b.w, b.h);
  if (!t) {
    std::cerr << "tightspot: cannot create a " << b.w << "x" << b.h << " texture: " << SDL_GetError() << "\n";
    return false;
  }
  SDL_UpdateTexture(t, nullptr, straight.data(), stride);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  b.texture = t;
  return true;
}

// The software output's pixels, when this renderer may write them itself: a
// 32-bit surface of exactly the stage's size. Only asked of an output that
// mayLeaveUncleared (no letterboxing, no scaling).
SDL_Surface* SdlRenderer::Impl::writableScreen() const {
  SDL_Surface* s = surface;
  if (!s) {
    SDL_Window* window = SDL_RenderGetWindow(sdl);
    s = window ? SDL_GetWindowSurface(window) : nullptr;
  }
  if (!s || s->w != width || s->h != height || SDL_MUSTLOCK(s)) return nullptr;
  const Uint32 f = s->format->format;
  return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888 ? s : nullptr;
}

// Composes the pending pieces into the software screen, band by band, and
// what SDL has queued before them first.
void SdlRenderer::Impl::runPending() {
  if (pending.empty()) return;
  SDL_RenderFlush(sdl);
  auto* dst = static_cast<unsigned char*>(screen->pixels);
  for (int top = 0; top < height; top += BAND) {
    const int bottom = std::min(height, top + BAND);
    for (const Piece& p : pending) {
      const int y0 = std::max(top, p.to.y), y1 = std::min(bottom, p.to.y + p.to.h);
      for (int y = y0; y < y1; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * screen->pitch) + p.to.x;
        if (!p.pixels) {
          // wchar_t is 32 bits here: the C library's fastest 32-bit fill.
          std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(p.colour), static_cast<std::size_t>(p.to.w));
          continue;
        }
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(p.from.y + y - p.to.y) * p.stride) +
            p.from.x;
        if (p.copy)
          std::memcpy(d, s, static_cast<std::size_t>(p.to.w) * 4);
        else
          compose::blendRow(d, s, p.to.w, p.alpha);
      }
    }
  }
  pending.clear();
}

// Opaque black over the screen rectangle.
void SdlRenderer::Impl::fill(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  if (screen) {
    pending.push_back(Piece{nullptr, 0, 0xff000000u, r, r, true, 255});
    return;
  }
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
  SDL_RenderFillRect(sdl, &r);
}

// Whether the local rectangle, with a margin for ink past it, may reach the
// screen.
bool SdlRenderer::Impl::onScreen(const Matrix& m, const Rect& local) const {
  const double marginX = local.width / 4 + 8, marginY = local.height / 4 + 8;
  const Rect r = m.apply(Rect{local.x - marginX, local.y - marginY, local.width + 2 * marginX, local.height + 2 * marginY});
  return r.right() >= 0 && r.bottom() >= 0 && r.x <= width && r.y <= height;
}

bool SdlRenderer::Impl::mayLeaveUncleared() const {
  // Software output that is exactly the stage (no letterbox bars to keep black).
  int w = 0, h = 0;
  return software && SDL_GetRendererOutputSize(sdl, &w, &h) == 0 && w == width && h == height;
}

void SdlRenderer::Impl::clear() {
  clearPending = false;
  if (screen) {
    fill(SDL_Rect{0, 0, width, height});
    return;
  }
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
}

// Clears the screen except the rectangle, which is drawn over with opaque
// pixels next.
void SdlRenderer::Impl::clearAround(const SDL_Rect& kept) {
  clearPending = false;
  const SDL_Rect bands[] = {{0, 0, width, kept.y},
                            {0, kept.y + kept.h, width, height - kept.y - kept.h},
                            {0, kept.y, kept.x, kept.h},
                            {kept.x + kept.w, kept.y, width - kept.x - kept.w, kept.h}};
  for (const SDL_Rect& r : bands) fill(r);
}

const Span* SdlRenderer::Impl::largestOpaque(const Bitmap& b) const {
  const Span* best = nullptr;
  for (const Span& s : b.spans)
    if (s.opaque && (!best || s.rect.w * s.rect.h > best->rect.w * best->rect.h)) best = &s;
  return best;
}

// Pixel for pixel, with the bitmap's top-left corner at screen (x, y): its
// opaque parts are copied, the rest blended, what lies off screen skipped.
void SdlRenderer::Impl::drawSpans(Bitmap& b, int x, int y, Uint8 alpha) {
  if (clearPending) {
    // The first drawing of the frame: where its largest opaque part lands
    // (most of the screen, for the level background), nothing needs clearing.
    const Span* opaque = alpha == 255 ? largestOpaque(b) : nullptr;
    const SDL_Rect screen{0, 0, width, height};
    SDL_Rect kept;
    if (opaque) {
      const SDL_Rect d{x + opaque->rect.x, y + opaque->rect.y, opaque->rect.w, opaque->rect.h};
      if (SDL_IntersectRect(&d, &screen, &kept))
        clearAround(kept);
      else
        clear();
    } else {
      clear();
    }
  }
  const bool direct = screen && b.pixels;
  if (!direct) {
    if (!ensureTexture(b)) return;
    runPending();
    SDL_SetTextureAlphaMod(b.texture, alpha);
  }
  const SDL_Rect bounds{0, 0, width, height};
  for (const Span& s : b.spans) {
    const SDL_Rect d{x + s.rect.x, y + s.rect.y, s.rect.w, s.rect.h};
    SDL_Rect v;
    if (!SDL_IntersectRect(&d, &bounds, &v)) continue;
    const SDL_Rect src{s.rect.x + v.x - d.x, s.rect.y + v.y - d.y, v.w, v.h};
    if (direct) {
      const bool copy = s.opaque && alpha == 255;
      if (copy && s.uniform)
        pending.push_back(Piece{nullptr, 0, s.colour, src, v, true, 255});
      else
        pending.push_back(Piece{cairo_image_surface_get_data(b.pixels), cairo_image_surface_get_stride(b.pixels), 0, src,
                                v, copy, alpha});
      continue;
    }
    SDL_SetTextureBlendMode(b.texture, s.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(sdl, b.texture, &src, &v);
  }
}

// `turnedAlready`: the bitmap was rasterised at the graphic's on-screen angle
// (to within half a turn step), so it is drawn upright.
void SdlRenderer::Impl::drawBitmap(Bitmap& b, const Matrix& m, double alpha, bool turnedAlready) {
  b.lastUsed = frameNo;
  if (b.empty()) return;
  const Matrix toScreen = m * b.toTexture.inverse();
  const ScreenPose pose = poseOf(toScreen);
  if (pose.sx == 0 || pose.sy == 0) return;
  const double angle = turnedAlready ? 0 : pose.angle;
  const double dw = b.w * pose.sx, dh = b.h * std::abs(pose.sy);
  const Point c = toScreen.apply(Point{b.w / 2.0, b.h / 2.0});
  const double reach = std::hypot(dw, dh) / 2;
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > width || c.y - reach > height) return;
  const auto mod = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  if (mod == 0) return;
  const bool upright = std::abs(angle) < 1e-6 && pose.sy > 0;
  if (upright && std::abs(dw - b.w) < 1e-3 && std::abs(dh - b.h) < 1e-3) {
    // Pixel for pixel: land on whole pixels so the art stays sharp.
    drawSpans(b, static_cast<int>(std::lround(c.x - b.w / 2.0)), static_cast<int>(std::lround(c.y - b.h / 2.0)), mod);
    return;
  }
  if (!ensureTexture(b)) return;
  if (clearPending) clear();
  runPending();
  const SDL_FRect dst{static_cast<float>(c.x - dw / 2), static_cast<float>(c.y - dh / 2), static_cast<float>(dw),
                      static_cast<float>(dh)};
  SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(b.texture, mod);
  if (upright)
    SDL_RenderCopyF(sdl, b.texture, nullptr, &dst);
  else
    SDL_RenderCopyExF(sdl, b.texture, nullptr, &dst, angle, nullptr, pose.sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

Bitmap& SdlRenderer::Impl::textBitmap(const Graphic& g, double sx, double sy) {
  const int qx = scaleStep(sx), qy = scaleStep(sy);
  OwnBitmap& o = textBitmaps[&g];
  if (o.made && sameOwner(o.life, g.lifeToken()) && o.version == g.textVersion() && o.qx == qx && o.qy == qy)
    return o.bitmap;
  release(o.bitmap);
  o.made = true;
  o.life = g.lifeToken();
  o.version = g.textVersion();
  o.qx = qx, o.qy = qy;
  o.bitmap = rasterise([&](cairo_t* cr) { painter.drawOwn(cr, g, 1); }, Matrix{sx, 0, 0, sy, 0, 0});
  return o.bitmap;
}

Bitmap& SdlRenderer::Impl::subtreeBitmap(const Graphic& g, const Matrix& m) {
  const ScreenPose pose = poseOf(m);
  auto it = subtreeBitmaps.find(&g);
  // Kept while its graphic lives, and drawn again when the view's scale
  // changes (a resized window, full screen), so it is never a blurry stretch.
  if (it != subtreeBitmaps.end() && sameOwner(it->second.life, g.lifeToken()) && it->second.view == viewScale)
    return it->second.bitmap;
  OwnBitmap& o = subtreeBitmaps[&g];
  release(o.bitmap);
  o.life = g.lifeToken();
  o.view = viewScale;
  o.qx = scaleStep(pose.sx), o.qy = scaleStep(std::abs(pose.sy));
  o.bitmap = rasterise([&](cairo_t* cr) { painter.drawTree(cr, g, 1); }, Matrix{pose.sx, 0, 0, std::abs(pose.sy), 0, 0});
  return o.bitmap;
}

// The art of the graphic's frame at its on-screen scale, angle and mirroring,
// with `alpha` (0 to 255) in its pixels; rasterised at the exact scale and
// angle of the first graphic that needs it, and shared by every graphic of the
// class within the same steps. For a graphic that is turning, a new angle is
// the upright bitmap turned. nullptr when it is not made because it lies off
// screen.
Bitmap* SdlRenderer::Impl::artBitmap(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha,
                                     bool turning) {
  const ArtClass* art = g.art();
  const int frame = art->heldFrame(g.currentFrame());  // a held picture is one bitmap
  const ArtKey key{art, frame, scaleStep(pose.sx), scaleStep(std::abs(pose.sy)), pose.sy < 0, alpha, turnStep(pose.angle)};
  auto it = artBitmaps.find(key);
  if (it != artBitmaps.end()) return &it->second;
  if (!onScreen(m, g.contentBounds())) return nullptr;
  auto draw = [&](cairo_t* cr) { painter.drawShapes(cr, *art, frame, 1); };
  Bitmap b;
  if (turning && key.turn != 0) {
    ArtKey uprightKey = key;
    uprightKey.turn = 0;
    auto up = artBitmaps.find(uprightKey);
    if (up == artBitmaps.end()) {
      Bitmap u = rasterise(draw, Matrix{pose.sx, 0, 0, pose.sy, 0, 0}, true, alpha);
      u.lastUsed = frameNo;
      up = artBitmaps.emplace(uprightKey, std::move(u)).first;
    }
    if (up->second.pixels) b = turned(up->second, key.turn);
  }
  if (b.empty()) {
    // Upright art keeps its pixels: it may start turning.
    b = rasterise(draw, Matrix::fromTransform(0, 0, key.turn * TURN_STEP, pose.sx, pose.sy), key.turn == 0, alpha);
  }
  b.lastUsed = frameNo;
  it = artBitmaps.emplace(key, std::move(b)).first;
  dropUnusedVariants(key);
  return &it->second;
}

// A turning or fading graphic makes a new bitmap of its art at every step;
// beyond KEEP_VARIANTS of one art, those not drawn in this frame or the last
// go, least recently used first.
void SdlRenderer::Impl::dropUnusedVariants(const ArtKey& key) {
  const ArtKey from{key.art, key.frame, key.qx, key.qy, key.mirrored, INT_MIN, INT_MIN};
  std::size_t count = 0;
  for (auto it = artBitmaps.lower_bound(from); it != artBitmaps.end() && it->first.sameArt(key); ++it) ++count;
  while (count > KEEP_VARIANTS) {
    auto oldest = artBitmaps.end();
    for (auto it = artBitmaps.lower_bound(from); it != artBitmaps.end() && it->first.sameArt(key); ++it)
      if (it->second.lastUsed + 1 < frameNo && (oldest == artBitmaps.end() || it->second.lastUsed < oldest->second.lastUsed))
        oldest = it;
    if (oldest == artBitmaps.end()) return;
    release(oldest->second);
    artBitmaps.erase(oldest);
    --count;
  }
}

void SdlRenderer::Impl::drawOwn(const Graphic& g, const Matrix& m, double alpha) {
  const bool text = g.isTextField();
  if (text ? g.text().empty() : !g.art() || g.art()->shapes.empty()) return;
  const ScreenPose pose = poseOf(m);
  if (pose.sx == 0 || pose.sy == 0) return;
  if (text) {
    drawBitmap(textBitmap(g, pose.sx, std::abs(pose.sy)), m, alpha, false);
    return;
  }
  // A graphic that keeps its alpha below 1 gets it baked into its bitmap (SDL
  // blends a faded texture much more slowly); while the alpha changes (a fade),
  // the plain bitmap is faded as it is copied.
  if (!g.renderCache) g.renderCache = std::make_shared<GraphicMemory>();
  auto& memory = *static_cast<GraphicMemory*>(g.renderCache.get());
  const double a = std::clamp(alpha, 0.0, 1.0);
  const bool steady = memory.alpha == a;
  memory.alpha = a;
  const int baked = steady ? static_cast<int>(std::lround(a * 255)) : 255;
  const int turn = turnStep(pose.angle);
  const bool turning = memory.turn >= 0 && memory.turn != turn;
  memory.turn = turn;
  if (Bitmap* b = artBitmap(g, m, pose, baked, turning)) drawBitmap(*b, m, steady ? 1.0 : a, true);
}

void SdlRenderer::Impl::drawTree(const Graphic& g, const Matrix& parent, double parentAlpha) {
  if (!g.visible) return;
  const double alpha = parentAlpha * g.alpha;
  if (alpha <= 0) return;
  const Matrix m = parent * g.localMatrix();
  if (g.cacheAsBitmap) {
    drawBitmap(subtreeBitmap(g, m), m, alpha, false);
    return;
  }
  drawOwn(g, m, alpha);
  for (std::size_t i = 0; i < g.numChildren(); ++i) drawTree(*g.childAt(i), m, alpha);
}

void SdlRenderer::Impl::sweep() {
  auto stale = [this](const Bitmap& b) { return b.lastUsed + KEEP_UNUSED < frameNo; };
  for (auto it = artBitmaps.begin(); it != artBitmaps.end();)
    if (stale(it->second)) {
      release(it->second);
      it = artBitmaps.erase(it);
    } else {
      ++it;
    }
  for (auto it = textBitmaps.begin(); it != textBitmaps.end();)
    if (stale(it->second.bitmap) || it->second.life.expired()) {
      release(it->second.bitmap);
      it = textBitmaps.erase(it);
    } else {
      ++it;
    }
  // A cached subtree is kept as long as its graphic lives.
  for (auto it = subtreeBitmaps.begin(); it != subtreeBitmaps.end();)
    if (it->second.life.expired()) {
      release(it->second.bitmap);
      it = subtreeBitmaps.erase(it);
    } else {
      ++it;
    }
}

void SdlRenderer::Impl::fitView() {
  int ow = stageW, oh = stageH, lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(sdl, &lw, &lh);
  if (surface)
    ow = surface->w, oh = surface->h;
  else if (lw > 0 && lh > 0)
    ow = lw, oh = lh;  // a logical size of its own: SDL does the scaling
  else if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0 || ow <= 0 || oh <= 0)
    ow = stageW, oh = stageH;
  viewScale = std::min(static_cast<double>(ow) / stageW, static_cast<double>(oh) / stageH);
  width = std::max(1, static_cast<int>(std::lround(stageW * viewScale)));
  height = std::max(1, static_cast<int>(std::lround(stageH * viewScale)));
  viewX = (ow - width) / 2;
  viewY = (oh - height) / 2;
  // SDL puts the viewport back to the whole output when the window resizes.
  const SDL_Rect view{viewX, viewY, width, height};
  SDL_RenderSetViewport(sdl, &view);
}

void SdlRenderer::Impl::drawStage(const Stage& stage) {
  fitView();
  ++frameNo;
  // A software frame is cleared only where its first drawing does not cover
  // the screen with opaque pixels (the level background).
  clearPending = true;
  const bool uncleared = mayLeaveUncleared();
  screen = uncleared ? writableScreen() : nullptr;
  if (!uncleared) clear();
  drawTree(stage, Matrix{viewScale, 0, 0, viewScale, 0, 0}, 1);
  if (clearPending) clear();
  runPending();
  screen = nullptr;
  if (frameNo % SWEEP_EVERY == 0) sweep();
}

SdlRenderer::SdlRenderer(SDL_Renderer* sdl, int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->sdl = sdl;
  impl_->width = impl_->stageW = width;
  impl_->height = impl_->stageH = height;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl, &info) == 0) {
    impl_->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    int side = std::min(info.max_texture_width > 0 ? info.max_texture_width : DEFAULT_MAX_SIDE,
                        info.max_texture_height > 0 ? info.max_texture_height : DEFAULT_MAX_SIDE);
    impl_->maxSide = std::min(side, DEFAULT_MAX_SIDE);
  }
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height, double density) {
  if (width <= 0 || height <= 0 || !(density > 0)) throw std::runtime_error("offscreen size must be positive");
  const int pw = std::max(1, static_cast<int>(std::lround(width * density)));
  const int ph = std::max(1, static_cast<int>(std::lround(height * density)));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface) throw std::runtime_error(std::string("cannot create an offscreen surface: ") + SDL_GetError());
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  if (!sdl) {
    SDL_FreeSurface(surface);
    throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
  }
  auto r = std::make_unique<SdlRenderer>(sdl, width, height);
  r->impl_->ownsRenderer = true;
  r->impl_->surface = surface;
  return r;
}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::render(const Stage& stage) {
  impl_->drawStage(stage);
  SDL_RenderPresent(impl_->sdl);
  ++impl_->frames;
}

void SdlRenderer::draw(const Stage& stage) {
  impl_->drawStage(stage);
  SDL_RenderFlush(impl_->sdl);
}

bool SdlRenderer::screenshot(const Stage& stage, const std::string& pngPath, std::string& error) {
  if (!impl_->surface) {
    try {
      // At the window's real pixels.
      impl_->fitView();
      if (!impl_->shooter || impl_->shooter->density() != impl_->viewScale)
        impl_->shooter = createOffscreen(impl_->stageW, impl_->stageH, impl_->viewScale);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return impl_->shooter->screenshot(stage, pngPath, error);
  }
  impl_->drawStage(stage);
  SDL_RenderFlush(impl_->sdl);
  if (IMG_SavePNG(impl_->surface, pngPath.c_str()) != 0) {
    error = std::string("cannot write '") + pngPath + "': " + SDL_GetError();
    return false;
  }
  return true;
}

int SdlRenderer::framesPresented() const {
  return impl_->frames;
}
std::uint64_t SdlRenderer::rasterisations() const {
  return impl_->rasterised;
}
std::size_t SdlRenderer::bitmapsHeld() const {
  std::size_t n = 0;
  for (const auto& [k, b] : impl_->artBitmaps) n += b.empty() ? 0 : 1;
  for (const auto& [g, o] : impl_->textBitmaps) n += o.bitmap.empty() ? 0 : 1;
  for (const auto& [g, o] : impl_->subtreeBitmaps) n += o.bitmap.empty() ? 0 : 1;
  return n;
}

double SdlRenderer::density() const { return impl_->viewScale; }

Point SdlRenderer::outputToStage(double px, double py) const {
  return Point{(px - impl_->viewX) / impl_->viewScale, (py - impl_->viewY) / impl_->viewScale};
}

std::unique_ptr<Renderer> createOffscreenRenderer(int width, int height, double density) {
  return SdlRenderer::createOffscreen(width, height, density);
}

}  // namespace ts
