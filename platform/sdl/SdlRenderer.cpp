#include "SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "../Stage.h"
#include "ArtPainter.h"

namespace ts {

namespace {

constexpr int SCALE_STEPS_PER_OCTAVE = 16;
constexpr int MIN_SCALE_STEP = -6 * SCALE_STEPS_PER_OCTAVE;  // 1/64
constexpr int MAX_SCALE_STEP = 6 * SCALE_STEPS_PER_OCTAVE;   // 64x
constexpr int PAD = 2;                                       // pixels around the ink, for anti-aliasing
constexpr int DEFAULT_MAX_SIDE = 4096;     // largest texture side (64 MB), or the driver's limit if lower
constexpr std::uint64_t SWEEP_EVERY = 30;  // frames between releases of unused textures
constexpr std::uint64_t KEEP_UNUSED = 90;  // frames a texture may go unused before release

int scaleStep(double s) {
  const int q = static_cast<int>(std::lround(std::log2(s) * SCALE_STEPS_PER_OCTAVE));
  return std::clamp(q, MIN_SCALE_STEP, MAX_SCALE_STEP);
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

// Cairo keeps colours premultiplied by alpha; SDL textures blend straight alpha.
void unpremultiply(unsigned char* data, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      row[x] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
    }
  }
}

}  // namespace

// A rasterised piece of art and where it sits in its graphic's local space.
struct Bitmap {
  SDL_Texture* texture = nullptr;  // owned; nullptr when there is nothing to draw
  int w = 0, h = 0;
  double originX = 0, originY = 0;  // local point at the texture's top-left corner
  double scaleX = 1, scaleY = 1;    // texture pixels per local unit
  std::uint64_t lastUsed = 0;       // frame number
};

struct ArtKey {
  const ArtClass* art;
  int frame, qx, qy;
  bool operator<(const ArtKey& o) const { return std::tie(art, frame, qx, qy) < std::tie(o.art, o.frame, o.qx, o.qy); }
};

// A bitmap of one graphic: a text field's text or a cached subtree.
struct OwnBitmap {
  bool made = false;
  std::weak_ptr<const int> life;  // of the graphic it was made for
  std::uint64_t version = 0;
  int qx = 0, qy = 0;
  Bitmap bitmap;
};

struct SdlRenderer::Impl {
  SDL_Renderer* sdl = nullptr;  // drawn with
  bool ownsRenderer = false;
  SDL_Surface* surface = nullptr;  // owned, offscreen only
  int width = 0, height = 0;
  int maxSide = DEFAULT_MAX_SIDE;
  int frames = 0;
  std::uint64_t frameNo = 0;
  std::uint64_t rasterised = 0;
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

  static void release(Bitmap& b) {
    if (b.texture) SDL_DestroyTexture(b.texture);
    b.texture = nullptr;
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
  void drawTree(const Graphic& g, const Matrix& parent, double parentAlpha);
  void drawOwn(const Graphic& g, const Matrix& m, double alpha);
  Bitmap& subtreeBitmap(const Graphic& g, const Matrix& m);
  Bitmap& textBitmap(const Graphic& g, double sx, double sy);
  Bitmap rasterise(const std::function<void(cairo_t*)>& draw, double sx, double sy);
  SDL_Texture* upload(cairo_surface_t* image, int w, int h);
  void drawBitmap(Bitmap& b, const Matrix& m, double alpha);
  void sweep();
};

Bitmap SdlRenderer::Impl::rasterise(const std::function<void(cairo_t*)>& draw, double sx, double sy) {
  ++rasterised;
  // Measure the ink first: strokes, miters and text may reach past the art's bounds.
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* rc = cairo_create(rec);
  draw(rc);
  cairo_destroy(rc);
  double ix, iy, iw, ih;
  cairo_recording_surface_ink_extents(rec, &ix, &iy, &iw, &ih);
  cairo_surface_destroy(rec);
  Bitmap b;
  if (iw <= 0 || ih <= 0) return b;
  // A bitmap too large for the driver is drawn at a lower scale and stretched.
  const double over = std::max(iw * sx, ih * sy) / (maxSide - 2 * PAD - 2);
  if (over > 1) sx /= over, sy /= over;
  const int x0 = static_cast<int>(std::floor(ix * sx)) - PAD, y0 = static_cast<int>(std::floor(iy * sy)) - PAD;
  const int x1 = static_cast<int>(std::ceil((ix + iw) * sx)) + PAD,
            y1 = static_cast<int>(std::ceil((iy + ih) * sy)) + PAD;
  b.w = x1 - x0, b.h = y1 - y0;
  b.scaleX = sx, b.scaleY = sy;
  b.originX = x0 / sx, b.originY = y0 / sy;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h);
  cairo_t* cr = cairo_create(image);
  cairo_translate(cr, -x0, -y0);
  cairo_scale(cr, sx, sy);
  draw(cr);
  cairo_destroy(cr);
  b.texture = upload(image, b.w, b.h);
  cairo_surface_destroy(image);
  return b;
}

SDL_Texture* SdlRenderer::Impl::upload(cairo_surface_t* image, int w, int h) {
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  if (!data) return nullptr;
  unpremultiply(data, w, h, stride);
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) {
    std::cerr << "tightspot: cannot create a " << w << "x" << h << " texture: " << SDL_GetError() << "\n";
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, data, stride);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void SdlRenderer::Impl::drawBitmap(Bitmap& b, const Matrix& m, double alpha) {
  b.lastUsed = frameNo;
  if (!b.texture) return;
  const ScreenPose pose = poseOf(m);
  if (pose.sx == 0 || pose.sy == 0) return;
  const double dw = b.w * pose.sx / b.scaleX, dh = b.h * std::abs(pose.sy) / b.scaleY;
  const Point c = m.apply(Point{b.originX + b.w / (2 * b.scaleX), b.originY + b.h / (2 * b.scaleY)});
  const double reach = std::hypot(dw, dh) / 2;
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > width || c.y - reach > height) return;
  SDL_FRect dst{static_cast<float>(c.x - dw / 2), static_cast<float>(c.y - dh / 2), static_cast<float>(dw),
                static_cast<float>(dh)};
  const bool upright = std::abs(pose.angle) < 1e-6 && pose.sy > 0;
  if (upright && std::abs(dw - b.w) < 1e-3 && std::abs(dh - b.h) < 1e-3) {
    // Pixel for pixel: land on whole pixels so the art stays sharp.
    dst.x = std::round(dst.x), dst.y = std::round(dst.y);
    dst.w = static_cast<float>(b.w), dst.h = static_cast<float>(b.h);
  }
  SDL_SetTextureAlphaMod(b.texture, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
  if (upright)
    SDL_RenderCopyF(sdl, b.texture, nullptr, &dst);
  else
    SDL_RenderCopyExF(sdl, b.texture, nullptr, &dst, pose.angle, nullptr,
                      pose.sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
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
  o.bitmap = rasterise([&](cairo_t* cr) { painter.drawOwn(cr, g, 1); }, sx, sy);
  return o.bitmap;
}

Bitmap& SdlRenderer::Impl::subtreeBitmap(const Graphic& g, const Matrix& m) {
  auto it = subtreeBitmaps.find(&g);
  if (it != subtreeBitmaps.end() && sameOwner(it->second.life, g.lifeToken())) return it->second.bitmap;
  OwnBitmap& o = subtreeBitmaps[&g];
  release(o.bitmap);
  o.life = g.lifeToken();
  const ScreenPose pose = poseOf(m);
  o.qx = scaleStep(pose.sx), o.qy = scaleStep(std::abs(pose.sy));
  o.bitmap = rasterise([&](cairo_t* cr) { painter.drawTree(cr, g, 1); }, pose.sx, std::abs(pose.sy));
  return o.bitmap;
}

void SdlRenderer::Impl::drawOwn(const Graphic& g, const Matrix& m, double alpha) {
  const bool text = g.isTextField();
  if (text ? g.text().empty() : !g.art() || g.art()->shapes.empty()) return;
  const ScreenPose pose = poseOf(m);
  if (pose.sx == 0 || pose.sy == 0) return;
  const double sx = pose.sx, sy = std::abs(pose.sy);
  if (text) {
    drawBitmap(textBitmap(g, sx, sy), m, alpha);
    return;
  }
  const int qx = scaleStep(sx), qy = scaleStep(sy);
  const ArtClass* art = g.art();
  const ArtKey key{art, g.currentFrame(), qx, qy};
  auto it = artBitmaps.find(key);
  if (it == artBitmaps.end()) {
    const int frame = g.currentFrame();
    // Drawn at the exact scale of the first graphic that needs it: pixel for
    // pixel for it and for every graphic of the class at the same scale.
    Bitmap b = rasterise([&](cairo_t* cr) { painter.drawShapes(cr, *art, frame, 1); }, sx, sy);
    it = artBitmaps.emplace(key, b).first;
  }
  drawBitmap(it->second, m, alpha);
}

void SdlRenderer::Impl::drawTree(const Graphic& g, const Matrix& parent, double parentAlpha) {
  if (!g.visible) return;
  const double alpha = parentAlpha * g.alpha;
  if (alpha <= 0) return;
  const Matrix m = parent * g.localMatrix();
  if (g.cacheAsBitmap) {
    drawBitmap(subtreeBitmap(g, m), m, alpha);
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

void SdlRenderer::Impl::drawStage(const Stage& stage) {
  ++frameNo;
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  drawTree(stage, Matrix{}, 1);
  if (frameNo % SWEEP_EVERY == 0) sweep();
}

SdlRenderer::SdlRenderer(SDL_Renderer* sdl, int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->sdl = sdl;
  impl_->width = width;
  impl_->height = height;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl, &info) == 0) {
    int side = std::min(info.max_texture_width > 0 ? info.max_texture_width : DEFAULT_MAX_SIDE,
                        info.max_texture_height > 0 ? info.max_texture_height : DEFAULT_MAX_SIDE);
    impl_->maxSide = std::min(side, DEFAULT_MAX_SIDE);
  }
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("offscreen size must be positive");
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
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

bool SdlRenderer::screenshot(const Stage& stage, const std::string& pngPath, std::string& error) {
  if (!impl_->surface) {
    try {
      if (!impl_->shooter) impl_->shooter = createOffscreen(impl_->width, impl_->height);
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
std::size_t SdlRenderer::texturesHeld() const {
  std::size_t n = 0;
  for (const auto& [k, b] : impl_->artBitmaps) n += b.texture ? 1 : 0;
  for (const auto& [g, o] : impl_->textBitmaps) n += o.bitmap.texture ? 1 : 0;
  for (const auto& [g, o] : impl_->subtreeBitmaps) n += o.bitmap.texture ? 1 : 0;
  return n;
}

std::unique_ptr<Renderer> createOffscreenRenderer(int width, int height) {
  return SdlRenderer::createOffscreen(width, height);
}

}  // namespace ts
