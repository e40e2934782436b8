#include "SdlRenderer.h"

#include <atomic>

#include "SdlRendererImpl.h"

namespace ts {

Bitmap SdlRenderer::Impl::rasterise(const raster::Drawing& draw, const Matrix& toRaster, bool keepPixels, int fade) {
  ++rasterised;
  Bitmap b = raster::rasterise(draw, toRaster, maxSide, fade);
  b.serial = ++serials;
  upload(b, keepPixels);
  return b;
}

Bitmap SdlRenderer::Impl::turned(const Bitmap& upright, int turn) {
  ++rasterised;
  Bitmap b = raster::turned(upright, turn);
  b.serial = ++serials;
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
bool SdlRenderer::Impl::onScreen(const Matrix& m, const Rect& local) const {
  const double marginX = local.width / 4 + 8, marginY = local.height / 4 + 8;
  const Rect r =
      m.apply(Rect{local.x - marginX, local.y - marginY, local.width + 2 * marginX, local.height + 2 * marginY});
  return r.right() >= 0 && r.bottom() >= 0 && r.x <= width && r.y <= height;
}

void SdlRenderer::Impl::drawSpans(Bitmap& b, int x, int y, Uint8 alpha) {
  const bool direct = screen && b.pixels;
  if (!direct && !ensureTexture(b)) return;
  if (direct && alpha == 255) {
    // The floor: the opaque drawing that reaches most of the screen.
    SDL_Rect on;
    const SDL_Rect whole{x, y, b.w, b.h}, bounds{0, 0, width, height};
    if (SDL_IntersectRect(&whole, &bounds, &on) && static_cast<long>(on.w) * on.h > floor.area)
      floor = Floor{&b.spans, x, y, static_cast<long>(on.w) * on.h};
  }
  const SDL_Rect bounds{0, 0, width, height};
  for (const ink::Span& s : b.spans) {
    const SDL_Rect d{x + s.rect.x, y + s.rect.y, s.rect.w, s.rect.h};
    SDL_Rect v;
    if (!SDL_IntersectRect(&d, &bounds, &v)) continue;
    const SDL_Rect src{s.rect.x + v.x - d.x, s.rect.y + v.y - d.y, v.w, v.h};
    FrameOp& op = ops.emplace_back();
    op.copy = s.opaque && alpha == 255;
    op.alpha = alpha;
    op.from = src;
    op.to = v;
    if (direct && op.copy && s.uniform) {
      op.kind = FrameOp::Kind::Fill;
      op.colour = s.colour;
    } else if (direct) {
      op.kind = FrameOp::Kind::Pixels;
      op.bitmap = b.serial;
      op.image = share(b.pixels.get());
      op.pixels = cairo_image_surface_get_data(b.pixels.get());
      op.stride = cairo_image_surface_get_stride(b.pixels.get());
    } else {
      op.kind = FrameOp::Kind::Copy;
      op.bitmap = b.serial;
      op.texture = b.texture.get();
      op.dst =
          SDL_FRect{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.w), static_cast<float>(v.h)};
    }
  }
}

// Where a bitmap of w x h whose local coordinates reach its pixels by
// `toTexture` lands on the screen for the matrix m, drawn upright and faded by
// `alpha`: nowhere (off screen, no size, faded out), pixel for pixel with its
// top-left corner at (x, y), or stretched, turned or mirrored.
SdlRenderer::Impl::Placed SdlRenderer::Impl::placeExactly(int w, int h, const Matrix& toTexture, const Matrix& m,
                                                          double alpha, int& x, int& y, Uint8& mod) const {
  const Matrix toScreen = m * toTexture.inverse();
  const ScreenPose pose = poseOf(toScreen);
  if (pose.sx == 0 || pose.sy == 0) return Placed::Nowhere;
  const double dw = w * pose.sx, dh = h * std::abs(pose.sy);
  const Point c = toScreen.apply(Point{w / 2.0, h / 2.0});
  const double reach = std::hypot(dw, dh) / 2;
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > width || c.y - reach > height) return Placed::Nowhere;
  mod = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  if (mod == 0) return Placed::Nowhere;
  if (pose.sy <= 0 || std::abs(dw - w) >= 1e-3 || std::abs(dh - h) >= 1e-3) return Placed::Stretched;
  // Pixel for pixel: land on whole pixels so the art stays sharp.
  x = static_cast<int>(std::lround(c.x - w / 2.0));
  y = static_cast<int>(std::lround(c.y - h / 2.0));
  return Placed::Exactly;
}

// `turnedAlready`: the bitmap was rasterised at the graphic's on-screen angle
// (to within half a turn step), so it is drawn upright.
void SdlRenderer::Impl::drawBitmap(Bitmap& b, const Matrix& m, double alpha, bool turnedAlready) {
  b.lastUsed = frameNo;
  if (b.empty()) return;
  const Matrix toScreen = m * b.toTexture.inverse();
  const ScreenPose pose = poseOf(toScreen);
  const double angle = turnedAlready ? 0 : pose.angle;
  if (std::abs(angle) < 1e-6) {
    int x = 0, y = 0;
    Uint8 mod = 0;
    switch (placeExactly(b.w, b.h, b.toTexture, m, alpha, x, y, mod)) {
      case Placed::Nowhere:
        return;
      case Placed::Exactly:
        drawSpans(b, x, y, mod);
        return;
      case Placed::Stretched:
        break;
    }
  }
  if (pose.sx == 0 || pose.sy == 0) return;
  const double dw = b.w * pose.sx, dh = b.h * std::abs(pose.sy);
  const Point c = toScreen.apply(Point{b.w / 2.0, b.h / 2.0});
  const double reach = std::hypot(dw, dh) / 2;
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > width || c.y - reach > height) return;
  const auto mod = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  if (mod == 0) return;
  const bool upright = std::abs(angle) < 1e-6 && pose.sy > 0;
  if (!ensureTexture(b)) return;
  FrameOp& op = ops.emplace_back();
  op.kind = FrameOp::Kind::Copy;
  op.bitmap = b.serial;
  op.texture = b.texture.get();
  op.alpha = mod;
  op.from = SDL_Rect{0, 0, 0, 0};  // the whole texture
  op.dst = SDL_FRect{static_cast<float>(c.x - dw / 2), static_cast<float>(c.y - dh / 2), static_cast<float>(dw),
                     static_cast<float>(dh)};
  op.turned = !upright;
  op.angle = angle;
  op.flip = pose.sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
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

// Under which the cache keeps the art of the graphic's frame at this pose, with
// `alpha` (0 to 255) baked in: its scale, turn and mirroring in steps, a held
// picture's frames as one.
ArtKey SdlRenderer::Impl::artKeyOf(const Graphic& g, const ScreenPose& pose, int alpha) const {
  const ArtClass* art = g.art();
  return ArtKey{art,
                art->heldFrame(g.currentFrame()),
                scaleStep(pose.sx),
                scaleStep(std::abs(pose.sy)),
                pose.sy < 0,
                alpha,
                turnStep(pose.angle)};
}

// The art of the graphic's frame at its on-screen scale, angle and mirroring,
// with `alpha` (0 to 255) in its pixels; rasterised at the exact scale and
// angle of the first graphic that needs it, and shared by every graphic of the
// class within the same steps. For a graphic that is turning, a new angle is
// the upright bitmap turned. nullptr when it is not made because it lies off
// screen.
Bitmap* SdlRenderer::Impl::artBitmap(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha,
                                     bool turning) {
  const ArtKey key = artKeyOf(g, pose, alpha);
  const ArtClass* art = key.art;
  const int frame = key.frame;
  if (Bitmap* made = cache.findArt(key)) return made;
  if (!onScreen(m, g.contentBounds())) return nullptr;
  // Where the turning stopped at an angle that was drawn straight into the
  // screen, its turned bitmap is made the same way, so the pixels stay.
  turning = turning || std::find(turnedDirect.begin(), turnedDirect.end(), key) != turnedDirect.end() ||
            std::find(turnedDirectBefore.begin(), turnedDirectBefore.end(), key) != turnedDirectBefore.end();
  Bitmap b;
  if (turning && key.turn != 0) {
    if (Bitmap* up = uprightOf(key, pose)) b = turned(*up, key.turn);
  }
  if (b.empty()) {
    auto draw = [&](cairo_t* cr) { painter.drawShapes(cr, *art, frame, 1); };
    // Upright art keeps its pixels: it may start turning.
    b = rasterise(draw, Matrix::fromTransform(0, 0, key.turn * steps::TURN_STEP, pose.sx, pose.sy), key.turn == 0,
                  alpha);
  }
  b.lastUsed = frameNo;
  Bitmap& kept = cache.addArt(key, std::move(b));
  cache.dropUnusedVariants(key, frameNo);
  cache.keepArtWithin(artBudget(), frameNo);
  return &kept;
}

// The upright bitmap (with its pixels) that the art under `key` is turned
// from, rasterised when it is not kept; nullptr when it has no pixels.
Bitmap* SdlRenderer::Impl::uprightOf(const ArtKey& key, const ScreenPose& pose) {
  ArtKey uprightKey = key;
  uprightKey.turn = 0;
  Bitmap* up = cache.findArt(uprightKey);
  if (!up) {
    const ArtClass* art = key.art;
    const int frame = key.frame;
    auto draw = [&](cairo_t* cr) { painter.drawShapes(cr, *art, frame, 1); };
    Bitmap u = rasterise(draw, Matrix{pose.sx, 0, 0, pose.sy, 0, 0}, true, key.alpha);
    u.lastUsed = frameNo;
    up = &cache.addArt(uprightKey, std::move(u));
  }
  up->lastUsed = frameNo;  // turned from: kept while the turning goes on
  return up->pixels ? up : nullptr;
}

// A graphic turning to an angle with no bitmap kept: its upright bitmap is
// resampled straight into the software screen as the frame is composed (the
// pixels the turned bitmap would have), and no turned bitmap is made while
// the turning goes on. False when it must be drawn otherwise (not a software
// screen, a bitmap kept for the angle, not pixel for pixel).
bool SdlRenderer::Impl::drawTurning(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha, double mod) {
  const ArtKey key = artKeyOf(g, pose, alpha);
  if (!screen || key.turn == 0 || cache.findArt(key)) return false;
  if (!onScreen(m, g.contentBounds())) return true;  // nothing to draw
  Bitmap* up = uprightOf(key, pose);
  if (!up) return false;
  const raster::TurnedShape t = raster::turnedShape(*up, key.turn);
  int x = 0, y = 0;
  Uint8 alphaMod = 0;
  switch (placeExactly(t.w, t.h, t.toTexture, m, mod, x, y, alphaMod)) {
    case Placed::Nowhere:
      return true;
    case Placed::Stretched:
      return false;
    case Placed::Exactly:
      break;
  }
  turnedDirect.push_back(key);
  const SDL_Rect whole{x, y, t.w, t.h}, bounds{0, 0, width, height};
  SDL_Rect v;
  if (!SDL_IntersectRect(&whole, &bounds, &v)) return true;
  FrameOp& op = ops.emplace_back();
  op.kind = FrameOp::Kind::Turned;
  op.alpha = alphaMod;
  op.bitmap = up->serial;
  op.turn = key.turn;
  op.from = SDL_Rect{v.x - x, v.y - y, v.w, v.h};
  op.to = v;
  op.image = share(up->pixels.get());
  op.pixels = cairo_image_surface_get_data(up->pixels.get());
  op.stride = cairo_image_surface_get_stride(up->pixels.get());
  op.uprightW = up->w, op.uprightH = up->h, op.turnedW = t.w;
  op.back = t.back;
  return true;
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
  auto& memory = static_cast<GraphicMemory*>(g.renderCache.get())->of(number);
  const double a = std::clamp(alpha, 0.0, 1.0);
  const bool steady = memory.alpha == a;
  memory.alpha = a;
  const int baked = steady ? static_cast<int>(std::lround(a * 255)) : 255;
  const int turn = turnStep(pose.angle);
  const bool turning = memory.turn >= 0 && memory.turn != turn;
  memory.turn = turn;
  if (turning && drawTurning(g, m, pose, baked, steady ? 1.0 : a)) return;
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

void SdlRenderer::Impl::drawStage(const Stage& stage) {
  fitView();
  ++frameNo;
  // A software screen is cleared only where the floor (the level
  // background) does not cover it with opaque pixels; an output drawn through
  // SDL is cleared whole.
  screen = mayLeaveUncleared() ? writableScreen() : nullptr;
  ops.clear();
  floor = Floor{};
  std::swap(turnedDirect, turnedDirectBefore);
  turnedDirect.clear();
  cache.dropGoneSubtrees();  // a new level's background is not made beside the last one's
  if (!screen) clear();
  drawTree(stage, Matrix{viewScale, 0, 0, viewScale, 0, 0}, 1);
  if (screen) clearUnderFloor();
  carryOut();
  screen = nullptr;
  if (frameNo % SWEEP_EVERY == 0) cache.sweep(frameNo);
}

SdlRenderer::SdlRenderer(SDL_Renderer* sdl, int width, int height) : impl_(std::make_unique<Impl>()) {
  static std::atomic<std::uint64_t> renderers{0};
  impl_->number = ++renderers;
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

}  // namespace ts
