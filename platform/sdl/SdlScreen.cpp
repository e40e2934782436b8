// The renderer's output: the screen the pieces are composed into, its
// clearing, the letterboxed view of the stage, and screenshots.
#include "SdlRenderer.h"
#include "SdlRendererImpl.h"

namespace ts {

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
