#include "SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "../Stage.h"
#include "ArtPainter.h"
#include "BitmapCache.h"
#include "Compose.h"
#include "Ink.h"
#include "Owners.h"
#include "RasterSteps.h"
#include "Rasterise.h"
#include "Resample.h"

namespace ts {

namespace {

using steps::poseOf;
using steps::scaleStep;
using steps::ScreenPose;
using steps::turnStep;

constexpr int DEFAULT_MAX_SIDE = 4096;     // largest texture side (64 MB), or the driver's limit if lower
constexpr std::uint64_t SWEEP_EVERY = 30;  // frames between releases of unused textures
constexpr int BAND = 32;                   // rows of a software screen composed together

// What the renderer remembers of a graphic between frames (its renderCache).
struct GraphicMemory {
  double alpha = -1;  // the alpha it was last drawn with
  int turn = -1;      // the turn step it was last drawn at
};

}  // namespace

struct SdlRenderer::Impl {
  // Declared first, released last: the bitmaps' textures go before their
  // renderer, the renderer before the surface it draws on.
  Surface surface;              // offscreen only
  OwnedRenderer ownRenderer;    // offscreen only
  SDL_Renderer* sdl = nullptr;  // drawn with
  bool software = false;
  SDL_Surface* screen = nullptr;  // the software output written straight into this frame, if any
  // Pieces of bitmaps (or, without pixels, black) waiting to be composed into
  // `screen`, in drawing order. They are composed a band of rows at a time,
  // so that the screen's rows stay in the cache while every piece over them
  // is copied or blended. A piece holds a share of its bitmap's pixels, so a
  // bitmap released before the pieces are composed leaves them readable.
  struct Piece {
    Image image;                  // empty: filled with `colour`
    const unsigned char* pixels;  // the image's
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
  BitmapCache cache;
  std::unique_ptr<SdlRenderer> shooter;  // window screenshots

  void drawStage(const Stage& stage);
  void fitView();
  bool mayLeaveUncleared() const;
  void clear();
  void clearAround(const SDL_Rect& kept);
  void drawTree(const Graphic& g, const Matrix& parent, double parentAlpha);
  void drawOwn(const Graphic& g, const Matrix& m, double alpha);
  Bitmap* artBitmap(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha, bool turning);
  Bitmap& subtreeBitmap(const Graphic& g, const Matrix& m);
  Bitmap& textBitmap(const Graphic& g, double sx, double sy);
  Bitmap rasterise(const raster::Drawing& draw, const Matrix& toRaster, bool keepPixels = false, int fade = 255);
  Bitmap turned(const Bitmap& upright, int turn);
  void upload(Bitmap& b, bool keepPixels);
  bool ensureTexture(Bitmap& b);
  SDL_Surface* writableScreen() const;
  void fill(const SDL_Rect& r);
  void runPending();
  bool onScreen(const Matrix& m, const Rect& local) const;
  void drawBitmap(Bitmap& b, const Matrix& m, double alpha, bool turnedAlready);
  void drawSpans(Bitmap& b, int x, int y, Uint8 alpha);
};

Bitmap SdlRenderer::Impl::rasterise(const raster::Drawing& draw, const Matrix& toRaster, bool keepPixels, int fade) {
  ++rasterised;
  Bitmap b = raster::rasterise(draw, toRaster, maxSide, fade);
  upload(b, keepPixels);
  return b;
}

Bitmap SdlRenderer::Impl::turned(const Bitmap& upright, int turn) {
  ++rasterised;
  Bitmap b = raster::turned(upright, turn);
  upload(b, false);
  return b;
}

// A software renderer keeps a new bitmap's pixels as they are; otherwise
// they become a texture, and are kept only when asked (upright art, to turn
// it from).
void SdlRenderer::Impl::upload(Bitmap& b, bool keepPixels) {
  if (software || !b.pixels) return;
  ensureTexture(b);
  if (!keepPixels) b.pixels.reset();
}

// A texture of the bitmap's pixels, made when first needed.
bool SdlRenderer::Impl::ensureTexture(Bitmap& b) {
  if (b.texture) return true;
  if (!b.pixels) return false;
  const unsigned char* data = cairo_image_surface_get_data(b.pixels.get());
  const int stride = cairo_image_surface_get_stride(b.pixels.get());
  if (!data) return false;
  std::vector<unsigned char> straight(data, data + static_cast<std::size_t>(stride) * b.h);
  pixels::unpremultiply(straight.data(), b.w, b.h, stride);
  Texture t(SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, b.w, b.h));
  if (!t) {
    std::cerr << "tightspot: cannot create a " << b.w << "x" << b.h << " texture: " << SDL_GetError() << "\n";
    return false;
  }
  SDL_UpdateTexture(t.get(), nullptr, straight.data(), stride);
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  b.texture = std::move(t);
  return true;
}

// The software output's pixels, when this renderer may write them itself: a
// 32-bit surface of exactly the stage's size. Only asked of an output that
// mayLeaveUncleared (no letterboxing, no scaling).
SDL_Surface* SdlRenderer::Impl::writableScreen() const {
  SDL_Surface* s = surface.get();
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
        const auto* s = reinterpret_cast<const std::uint32_t*>(
                            p.pixels + static_cast<std::ptrdiff_t>(p.from.y + y - p.to.y) * p.stride) +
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
    pending.push_back(Piece{Image{}, nullptr, 0, 0xff000000u, r, r, true, 255});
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
  const Rect r =
      m.apply(Rect{local.x - marginX, local.y - marginY, local.width + 2 * marginX, local.height + 2 * marginY});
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

// Pixel for pixel, with the bitmap's top-left corner at screen (x, y): its
// opaque parts are copied, the rest blended, what lies off screen skipped.
void SdlRenderer::Impl::drawSpans(Bitmap& b, int x, int y, Uint8 alpha) {
  if (clearPending) {
    // The first drawing of the frame: where its largest opaque part lands
    // (most of the screen, for the level background), nothing needs clearing.
    const ink::Span* opaque = alpha == 255 ? ink::largestOpaque(b.spans) : nullptr;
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
    SDL_SetTextureAlphaMod(b.texture.get(), alpha);
  }
  const SDL_Rect bounds{0, 0, width, height};
  for (const ink::Span& s : b.spans) {
    const SDL_Rect d{x + s.rect.x, y + s.rect.y, s.rect.w, s.rect.h};
    SDL_Rect v;
    if (!SDL_IntersectRect(&d, &bounds, &v)) continue;
    const SDL_Rect src{s.rect.x + v.x - d.x, s.rect.y + v.y - d.y, v.w, v.h};
    if (direct) {
      const bool copy = s.opaque && alpha == 255;
      if (copy && s.uniform)
        pending.push_back(Piece{Image{}, nullptr, 0, s.colour, src, v, true, 255});
      else
        pending.push_back(Piece{share(b.pixels.get()), cairo_image_surface_get_data(b.pixels.get()),
                                cairo_image_surface_get_stride(b.pixels.get()), 0, src, v, copy, alpha});
      continue;
    }
    SDL_SetTextureBlendMode(b.texture.get(), s.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(sdl, b.texture.get(), &src, &v);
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
  SDL_SetTextureBlendMode(b.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(b.texture.get(), mod);
  if (upright)
    SDL_RenderCopyF(sdl, b.texture.get(), nullptr, &dst);
  else
    SDL_RenderCopyExF(sdl, b.texture.get(), nullptr, &dst, angle, nullptr,
                      pose.sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

Bitmap& SdlRenderer::Impl::textBitmap(const Graphic& g, double sx, double sy) {
  const int qx = scaleStep(sx), qy = scaleStep(sy);
  OwnBitmap& o = cache.text(g);
  if (o.made && o.madeFor(g) && o.version == g.textVersion() && o.qx == qx && o.qy == qy) return o.bitmap;
  o.bitmap = Bitmap{};
  o.made = true;
  o.life = g.lifeToken();
  o.version = g.textVersion();
  o.qx = qx, o.qy = qy;
  o.bitmap = rasterise([&](cairo_t* cr) { painter.drawOwn(cr, g, 1); }, Matrix{sx, 0, 0, sy, 0, 0});
  return o.bitmap;
}

Bitmap& SdlRenderer::Impl::subtreeBitmap(const Graphic& g, const Matrix& m) {
  const ScreenPose pose = poseOf(m);
  // Kept while its graphic lives, and drawn again when the view's scale
  // changes (a resized window, full screen), so it is never a blurry stretch.
  OwnBitmap* made = cache.findSubtree(g);
  if (made && made->view == viewScale) return made->bitmap;
  OwnBitmap& o = cache.subtree(g);
  o.bitmap = Bitmap{};
  o.life = g.lifeToken();
  o.view = viewScale;
  o.qx = scaleStep(pose.sx), o.qy = scaleStep(std::abs(pose.sy));
  o.bitmap =
      rasterise([&](cairo_t* cr) { painter.drawTree(cr, g, 1); }, Matrix{pose.sx, 0, 0, std::abs(pose.sy), 0, 0});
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
  const ArtKey key{art,         frame, scaleStep(pose.sx),  scaleStep(std::abs(pose.sy)),
                   pose.sy < 0, alpha, turnStep(pose.angle)};
  if (Bitmap* made = cache.findArt(key)) return made;
  if (!onScreen(m, g.contentBounds())) return nullptr;
  auto draw = [&](cairo_t* cr) { painter.drawShapes(cr, *art, frame, 1); };
  Bitmap b;
  if (turning && key.turn != 0) {
    ArtKey uprightKey = key;
    uprightKey.turn = 0;
    Bitmap* up = cache.findArt(uprightKey);
    if (!up) {
      Bitmap u = rasterise(draw, Matrix{pose.sx, 0, 0, pose.sy, 0, 0}, true, alpha);
      u.lastUsed = frameNo;
      up = &cache.addArt(uprightKey, std::move(u));
    }
    if (up->pixels) b = turned(*up, key.turn);
  }
  if (b.empty()) {
    // Upright art keeps its pixels: it may start turning.
    b = rasterise(draw, Matrix::fromTransform(0, 0, key.turn * steps::TURN_STEP, pose.sx, pose.sy), key.turn == 0,
                  alpha);
  }
  b.lastUsed = frameNo;
  Bitmap& kept = cache.addArt(key, std::move(b));
  cache.dropUnusedVariants(key, frameNo);
  return &kept;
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
  if (frameNo % SWEEP_EVERY == 0) cache.sweep(frameNo);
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
  Surface surface(SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGB888));
  if (!surface) throw std::runtime_error(std::string("cannot create an offscreen surface: ") + SDL_GetError());
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  OwnedRenderer sdl(SDL_CreateSoftwareRenderer(surface.get()));
  if (!sdl) throw std::runtime_error(std::string("cannot create a software renderer: ") + SDL_GetError());
  auto r = std::make_unique<SdlRenderer>(sdl.get(), width, height);
  r->impl_->ownRenderer = std::move(sdl);
  r->impl_->surface = std::move(surface);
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
  if (IMG_SavePNG(impl_->surface.get(), pngPath.c_str()) != 0) {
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
  return impl_->cache.held();
}

double SdlRenderer::density() const {
  return impl_->viewScale;
}

Point SdlRenderer::outputToStage(double px, double py) const {
  return Point{(px - impl_->viewX) / impl_->viewScale, (py - impl_->viewY) / impl_->viewScale};
}

std::unique_ptr<Renderer> createOffscreenRenderer(int width, int height, double density) {
  return SdlRenderer::createOffscreen(width, height, density);
}

}  // namespace ts
