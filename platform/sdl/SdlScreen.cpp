// The renderer's output: the screen the pieces are composed into, its
// clearing, the letterboxed view of the stage, and screenshots.
#include "PngFile.h"
#include "SdlRenderer.h"
#include "SdlRendererImpl.h"

namespace ts {

SDL_Surface* SdlRenderer::Impl::writableScreen() const {
  SDL_Surface* s = output();
  if (!s || s->w != width || s->h != height || SDL_MUSTLOCK(s)) return nullptr;
  const Uint32 f = s->format->format;
  return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888 ? s : nullptr;
}

// The surface the SDL renderer draws on: the offscreen surface, or the
// window's own framebuffer.
SDL_Surface* SdlRenderer::Impl::output() const {
  if (surface) return surface.get();
  SDL_Window* window = SDL_RenderGetWindow(sdl);
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

// Whether the frame's drawings differ from those the buffer holds, and the
// boxes of the output where (all of it when the buffer holds nothing known,
// or another view; through SDL, all of it when anything differs).
bool SdlRenderer::Impl::differs(const Held& h, const Shown& now, std::vector<SDL_Rect>& boxes) const {
  const SDL_Rect whole{0, 0, width, height};
  if (!h.known || !(now == h.view)) {
    boxes.assign(1, whole);
    return true;
  }
  if (screen) {
    boxes = damage::between(h.ops, ops, width, height);
    const bool changed = !boxes.empty();
    damage::join(boxes, DAMAGE_BOXES, width, height);
    damage::takeInCopies(boxes, ops, DAMAGE_BOXES, width, height);
    return changed;
  }
  const bool changed =
      h.ops.size() != ops.size() || !std::equal(h.ops.begin(), h.ops.end(), ops.begin(),
                                                [](const FrameOp& a, const FrameOp& b) { return a.sameDrawing(b); });
  boxes.assign(changed ? 1 : 0, whole);
  return changed;
}

// The buffer the frame is drawn into: the output's own, or the presenter's
// next (the same one again until it is presented). A presenter that fails
// is dropped, and the output drawn whole on its own pixels.
std::size_t SdlRenderer::Impl::bufferToDraw() {
  if (!presenter) return latest;
  SDL_RenderFlush(sdl);  // nothing of SDL's still queued for the buffer before
  const Presenter::Buffer b = presenter->acquire(output());
  if (b.index < 0 || b.index >= std::max(1, presenter->buffers())) {
    dropPresenter();
    return latest;
  }
  if (static_cast<std::size_t>(b.index) >= held.size()) held.resize(static_cast<std::size_t>(b.index) + 1);
  if (b.lost)
    for (Held& h : held) h.known = false;
  pending = b.index;
  return static_cast<std::size_t>(b.index);
}

// Bytes of art bitmaps kept beyond what the last two frames drew. A second
// buffer of the output is a screen's worth more: the art keeps half a screen
// less beside it (a 2560 x 1440 window's peak 136 MB otherwise).
std::size_t SdlRenderer::Impl::artBudget() const {
  const bool two = presenter && presenter->buffers() > 1;
  return static_cast<std::size_t>((two ? ART_SCREENS_TWO_BUFFERS : ART_SCREENS) * width * height * 4);
}

void SdlRenderer::Impl::dropPresenter() {
  std::cerr << "tightspot: the window's own buffers failed; presenting through SDL\n";
  presentThrough(nullptr);
}

// Frames go through `next` (nullptr: the output's own pixels) from the next
// one on, drawn whole into buffers that hold nothing known yet.
void SdlRenderer::Impl::presentThrough(std::unique_ptr<Presenter> next) {
  SDL_RenderFlush(sdl);
  if (presenter) presenter->release();
  presenter = std::move(next);
  held.clear();
  held.resize(presenter ? static_cast<std::size_t>(std::max(1, presenter->buffers())) : 1);
  latest = 0;
  pending = -1;
  unpresented = false;
  showWhole = true;
}

// Carries out the frame's drawings, as far as they change what the output
// shows. On a software screen that still holds the frame before, only the
// boxes where the drawings differ from that frame's are composed again (each
// drawing clipped to them: every box is drawn from its opaque bottom up, so
// the pixels are those of a whole composition); through SDL (a letterboxed or
// GPU output), a frame that differs is drawn whole. With a presenter the
// frame goes into its next buffer, which holds an older frame: the boxes
// composed there are those where the drawings differ from that one's, and
// the boxes presented those where they differ from the frame shown.
void SdlRenderer::Impl::carryOut() {
  const Shown now{screen, width, height, viewX, viewY, viewScale};
  if (showWhole)
    for (Held& h : held) h.known = false;
  showWhole = false;
  const SDL_Rect whole{0, 0, width, height};
  if (!differs(held[latest], now, damage)) {
    drawn = Drawn::Nothing;
    ops.clear();
    return;
  }
  const std::size_t into = bufferToDraw();
  if (!held[latest].known) damage.assign(1, whole);  // the buffers lost, or the presenter dropped
  if (into == latest)
    redo = damage;
  else
    differs(held[into], now, redo);
  auto isWhole = [&](const std::vector<SDL_Rect>& boxes) {
    return boxes.size() == 1 && boxes[0].w == width && boxes[0].h == height;
  };
  drawn = damage.empty() ? Drawn::Nothing : isWhole(damage) ? Drawn::Whole : Drawn::Part;
  if (!redo.empty()) {
    ++composed;
    if (!isWhole(redo)) ++composedInPart;
    if (screen) {
      for (const SDL_Rect& box : redo) composeInto(box);
    } else {
      for (const FrameOp& op : ops) drawThroughSdl(op);
    }
  }
  Held& h = held[into];
  std::swap(h.ops, ops);
  // Only what the drawings are is kept of them: their pixels may go.
  for (FrameOp& op : h.ops) op.image.reset(), op.texture = nullptr, op.pixels = nullptr;
  h.view = now;
  h.known = true;
  latest = into;
  ops.clear();
}

// The frame's drawings within the box of the software screen: runs of pixels
// composed band by band, SDL's copies (wholly inside the box, or not reaching
// it) between them.
void SdlRenderer::Impl::composeInto(const SDL_Rect& box) {
  bool queued = false;  // SDL has drawings queued that the pixels must wait for
  for (std::size_t i = 0; i < ops.size();) {
    const FrameOp& op = ops[i];
    if (op.kind == FrameOp::Kind::Copy || op.kind == FrameOp::Kind::Clear) {
      const SDL_Rect r = op.reach(width, height);
      if (SDL_HasIntersection(&r, &box)) {
        drawThroughSdl(op);
        queued = true;
      }
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < ops.size() && ops[end].kind != FrameOp::Kind::Copy && ops[end].kind != FrameOp::Kind::Clear) ++end;
    if (queued) SDL_RenderFlush(sdl);
    queued = false;
    composeRun(i, end, box);
    i = end;
  }
}

// The drawings first..last - 1 within the box, a band of rows at a time; the
// bands of a large box shared out among the crew's threads.
void SdlRenderer::Impl::composeRun(std::size_t first, std::size_t last, const SDL_Rect& box) {
  const int bands = (box.h + BAND - 1) / BAND;
  if (static_cast<long>(box.w) * box.h >= CREW_AREA) {
    if (!crew) crew = std::make_unique<compose::Crew>(compose::Crew::helpersForThisMachine());
    struct Run {
      Impl* impl;
      std::size_t first, last;
      const SDL_Rect* box;
    } run{this, first, last, &box};
    crew->run(
        bands,
        [](void* context, int band) {
          const Run& r = *static_cast<const Run*>(context);
          r.impl->composeBand(r.first, r.last, *r.box, r.box->y + band * BAND);
        },
        &run);
    return;
  }
  for (int band = 0; band < bands; ++band) composeBand(first, last, box, box.y + band * BAND);
}

// The drawings first..last - 1 within the box, in the band of rows from
// `top` (BAND rows, or to the box's bottom).
void SdlRenderer::Impl::composeBand(std::size_t first, std::size_t last, const SDL_Rect& box, int top) const {
  auto* dst = static_cast<unsigned char*>(screen->pixels);
  const int boxRight = box.x + box.w, bottom = std::min(box.y + box.h, top + BAND);
  for (std::size_t i = first; i < last; ++i) {
    const FrameOp& p = ops[i];
    const int y0 = std::max(top, p.to.y), y1 = std::min(bottom, p.to.y + p.to.h);
    const int x0 = std::max(box.x, p.to.x), x1 = std::min(boxRight, p.to.x + p.to.w);
    if (y0 >= y1 || x0 >= x1) continue;
    const auto count = static_cast<std::size_t>(x1 - x0);
    if (p.kind == FrameOp::Kind::Pixels && !p.copy) {
      // The band's rows of the bitmap as one box.
      auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y0) * screen->pitch) + x0;
      const auto* s = reinterpret_cast<const std::uint32_t*>(
                          p.pixels + static_cast<std::ptrdiff_t>(p.from.y + y0 - p.to.y) * p.stride) +
                      (p.from.x + x0 - p.to.x);
      compose::blendRect(d, screen->pitch / 4, s, p.stride / 4, static_cast<int>(count), y1 - y0, p.alpha);
      continue;
    }
    for (int y = y0; y < y1; ++y) {
      auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * screen->pitch) + x0;
      if (p.kind == FrameOp::Kind::Fill) {
        // wchar_t is 32 bits here: the C library's fastest 32-bit fill.
        std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(p.colour), count);
        continue;
      }
      if (p.kind == FrameOp::Kind::Turned) {
        blendTurnedRow(p, d, p.from.y + y - p.to.y, p.from.x + x0 - p.to.x, static_cast<int>(count));
        continue;
      }
      const auto* s = reinterpret_cast<const std::uint32_t*>(
                          p.pixels + static_cast<std::ptrdiff_t>(p.from.y + y - p.to.y) * p.stride) +
                      (p.from.x + x0 - p.to.x);
      if (p.copy)
        std::memcpy(d, s, count * 4);
      else
        compose::blendRow(d, s, static_cast<int>(count), p.alpha);
    }
  }
}

// Pixels from..from + count of row `row` of a turned picture, resampled from
// its upright bitmap a stretch at a time and blended over the screen's `d`:
// the pixels the turned bitmap would hold, without making it.
void SdlRenderer::Impl::blendTurnedRow(const FrameOp& p, std::uint32_t* d, int row, int from, int count) const {
  const pixels::ResampledRow r = pixels::resampledRow(p.back, p.uprightW, p.uprightH, p.turnedW, row);
  const int x0 = std::max(r.first, from), x1 = std::min(r.end, from + count);
  if (x0 >= x1) return;  // clear: the screen stays as it is
  compose::RowWalk walk = r.walk;
  walk.u += walk.du * (x0 - r.first);
  walk.v += walk.dv * (x0 - r.first);
  const auto* src = reinterpret_cast<const std::uint32_t*>(p.pixels);
  constexpr int STRETCH = 256;
  std::uint32_t turned[STRETCH];
  for (int x = x0; x < x1; x += STRETCH) {
    const int n = std::min(STRETCH, x1 - x);
    compose::resampleRow(turned, n, src, p.stride / 4, walk);
    compose::blendRow(d + (x - from), turned, n, p.alpha);
    walk.u += walk.du * n;
    walk.v += walk.dv * n;
  }
}

// A drawing SDL does: a clear, a black fill, or a copy of a texture.
void SdlRenderer::Impl::drawThroughSdl(const FrameOp& op) {
  switch (op.kind) {
    case FrameOp::Kind::Clear:
      SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
      SDL_RenderClear(sdl);
      return;
    case FrameOp::Kind::Fill:
      SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
      SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(sdl, &op.to);
      return;
    case FrameOp::Kind::Pixels:
    case FrameOp::Kind::Turned:
      return;
    case FrameOp::Kind::Copy:
      break;
  }
  SDL_SetTextureBlendMode(op.texture, op.copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(op.texture, op.alpha);
  const SDL_Rect* from = op.from.w > 0 ? &op.from : nullptr;
  if (op.turned)
    SDL_RenderCopyExF(sdl, op.texture, from, &op.dst, op.angle, nullptr, static_cast<SDL_RendererFlip>(op.flip));
  else
    SDL_RenderCopyF(sdl, op.texture, from, &op.dst);
}

// Shows what the last drawing changed: nothing when it changed nothing (and
// all of it has been shown), the changed boxes of a window's own framebuffer,
// or the whole frame.
void SdlRenderer::Impl::present() {
  if (drawn == Drawn::Nothing && !unpresented) return;
  if (presenter && pending >= 0) {
    SDL_RenderFlush(sdl);  // SDL's copies are in the buffer
    // Drawn through SDL (letterboxed), the bars are in the frame too.
    SDL_Surface* out = output();
    if ((unpresented || !held[latest].view.screen) && out) damage.assign(1, SDL_Rect{0, 0, out->w, out->h});
    const int index = pending;
    pending = -1;
    unpresented = false;
    ++frames;
    if (!presenter->present(index, damage)) dropPresenter();  // the next frame is drawn whole without it
    return;
  }
  SDL_Window* window = surface ? nullptr : SDL_RenderGetWindow(sdl);
  if (drawn == Drawn::Part && !unpresented && window && held[latest].view.screen == SDL_GetWindowSurface(window)) {
    SDL_RenderFlush(sdl);
    SDL_UpdateWindowSurfaceRects(window, damage.data(), static_cast<int>(damage.size()));
  } else {
    SDL_RenderPresent(sdl);
  }
  unpresented = false;
  ++frames;
}

// Whether the local rectangle, with a margin for ink past it, may reach the
// screen.
bool SdlRenderer::Impl::mayLeaveUncleared() const {
  // Software output that is exactly the stage (no letterbox bars to keep black).
  int w = 0, h = 0;
  return software && SDL_GetRendererOutputSize(sdl, &w, &h) == 0 && w == width && h == height;
}

void SdlRenderer::Impl::clear() {
  ops.emplace_back().kind = FrameOp::Kind::Clear;
}

// Clears, before every drawing of the frame, what the floor's opaque cells
// and the other large opaque drawings leave uncovered (all of the screen
// without them): whatever lies under them is drawn over by them.
void SdlRenderer::Impl::clearUnderFloor() {
  if (floor.spans) {
    ink::uncovered(*floor.spans, floor.x, floor.y, width, height, cellScratch, uncoveredScratch);
  } else {
    uncoveredScratch.assign(1, ink::PixelRect{0, 0, width, height});
  }
  // Nor where any other opaque drawing lands (the surroundings' tiles).
  for (const FrameOp& op : ops) {
    const bool opaque = op.kind == FrameOp::Kind::Fill || (op.kind == FrameOp::Kind::Pixels && op.copy);
    if (!opaque || static_cast<long>(op.to.w) * op.to.h < ink::CELL * ink::CELL) continue;
    if (uncoveredScratch.empty() || uncoveredScratch.size() > MAX_CLEARS) break;
    const int ox0 = op.to.x, oy0 = op.to.y, ox1 = op.to.x + op.to.w, oy1 = op.to.y + op.to.h;
    clearScratch.clear();
    for (const ink::PixelRect& c : uncoveredScratch) {
      const int cx1 = c.x + c.w, cy1 = c.y + c.h;
      if (ox0 >= cx1 || ox1 <= c.x || oy0 >= cy1 || oy1 <= c.y) {
        clearScratch.push_back(c);
        continue;
      }
      // What the drawing leaves of the rectangle: above, below, left, right.
      const int top = std::max(c.y, oy0), bottom = std::min(cy1, oy1);
      if (oy0 > c.y) clearScratch.push_back(ink::PixelRect{c.x, c.y, c.w, oy0 - c.y});
      if (oy1 < cy1) clearScratch.push_back(ink::PixelRect{c.x, oy1, c.w, cy1 - oy1});
      if (ox0 > c.x) clearScratch.push_back(ink::PixelRect{c.x, top, ox0 - c.x, bottom - top});
      if (ox1 < cx1) clearScratch.push_back(ink::PixelRect{ox1, top, cx1 - ox1, bottom - top});
    }
    std::swap(uncoveredScratch, clearScratch);
  }
  const std::size_t n = uncoveredScratch.size();
  ops.resize(ops.size() + n);
  std::rotate(ops.begin(), ops.end() - static_cast<std::ptrdiff_t>(n), ops.end());
  for (std::size_t i = 0; i < n; ++i) {
    const ink::PixelRect& r = uncoveredScratch[i];
    FrameOp& op = ops[i];
    op.kind = FrameOp::Kind::Fill;
    op.copy = true;
    op.colour = 0xff000000u;
    op.from = op.to = SDL_Rect{r.x, r.y, r.w, r.h};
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
  impl_->present();
}

void SdlRenderer::draw(const Stage& stage) {
  impl_->drawStage(stage);
  SDL_RenderFlush(impl_->sdl);
  if (impl_->drawn != Impl::Drawn::Nothing) impl_->unpresented = true;
}

void SdlRenderer::invalidate() {
  impl_->showWhole = true;
}

void SdlRenderer::presentThrough(std::unique_ptr<Presenter> presenter) {
  impl_->presentThrough(std::move(presenter));
}

int SdlRenderer::buffers() const {
  return impl_->presenter ? std::max(1, impl_->presenter->buffers()) : 1;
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
  return savePngFile(impl_->surface.get(), pngPath, error);
}

int SdlRenderer::framesPresented() const {
  return impl_->frames;
}
std::uint64_t SdlRenderer::framesComposed() const {
  return impl_->composed;
}
std::uint64_t SdlRenderer::framesComposedInPart() const {
  return impl_->composedInPart;
}
std::uint64_t SdlRenderer::rasterisations() const {
  return impl_->rasterised;
}
void SdlRenderer::dropCaches() {
  Impl& p = *impl_;
  p.cache.keepArtWithin(0, p.frameNo);
  p.cache.dropGoneSubtrees();
  p.cache.sweep(p.frameNo + BitmapCache::KEEP_UNUSED - 1);
}

std::size_t SdlRenderer::bitmapsHeld() const {
  return impl_->cache.held();
}

void SdlRenderer::setComposeHelpers(int helpers) {
  impl_->crew = std::make_unique<compose::Crew>(std::max(0, helpers));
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
