#pragma once
// Draws the display tree with an SDL renderer. Vector art is rasterised with
// cairo (anti-aliased) into textures that are then copied, stretched and (text
// and cached subtrees only) rotated by SDL:
//   - the shapes of an art class in one frame, per on-screen scale, angle (in
//     steps of half a degree) and mirroring, and with the graphic's alpha once
//     that alpha holds (shared by every graphic of that class); a graphic that
//     keeps turning gets the upright bitmap resampled at each new angle;
//   - a text field's text, when it changes;
//   - a graphic with cacheAsBitmap, with its whole subtree, once, at the scale
//     it has when first drawn.
// Art and text are rasterised at the exact on-screen scale of the first graphic
// that needs them (so they are copied pixel for pixel), and reused while the
// scale stays within the same step of about 4.4% (2^(1/16)): small changes
// only stretch a texture, real zooms rasterise again and stay crisp.
// A bitmap drawn pixel for pixel is drawn by parts: its opaque parts copied,
// its translucent ones blended, its empty ones skipped, what lies off screen
// left out. On a software output of the stage's own size the renderer does
// that itself, straight into the screen's pixels, from premultiplied bitmaps
// (SDL's software blending of straight alpha is several times slower); SDL
// still does clearing and stretched or rotated copies, from textures made
// when first needed. A software frame is cleared only where its first drawing (the
// level background) leaves the screen uncovered.
// Textures unused for a few seconds of frames are released.
//
// Art classes must stay loaded while the renderer holds textures of them.
#include <cstdint>
#include <memory>

#include "../Geometry.h"
#include "../Renderer.h"

struct SDL_Renderer;

namespace ts {

class Presenter;

class SdlRenderer : public Renderer {
 public:
  // Draws with `sdl` (not owned; must outlive this) a stage of width x height
  // screen pixels, scaled to fit its output (letterboxed) and drawn at the
  // output's real pixels: on a high-density display, a maximised window or
  // full screen, art and text are rasterised at the size they are seen.
  SdlRenderer(SDL_Renderer* sdl, int width, int height);
  // A software renderer on its own offscreen surface for a stage of the given
  // size, `density` output pixels to a screen pixel (the surface is that
  // much larger). Throws std::runtime_error when SDL cannot create it.
  static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height, double density = 1);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  // Draws one frame of the stage and presents it, as far as it differs from
  // the frame the output shows: a frame whose drawings are all the same as the
  // last one's (the same bitmaps at the same places, with the same alpha) is
  // neither composed nor presented; on a software window of the stage's size
  // only the boxes that changed are composed and presented.
  void render(const Stage& stage) override;
  // Draws one frame of the stage, all the way to the output's pixels, without
  // presenting it (benchmarks); the next render presents it.
  void draw(const Stage& stage);
  // The output no longer shows the last frame, or must be shown again (a
  // window exposed, resized or restored): the next frame is drawn and
  // presented whole.
  void invalidate();
  // Frames go through `presenter` from now on: composed into its buffers in
  // turn and shown by it (a software output of the renderer's own, drawn
  // into by SDL's software renderer). A presenter that fails is dropped, and
  // the output presented as before.
  void presentThrough(std::unique_ptr<Presenter> presenter);
  // How many buffers the frames go round (1: the output's own).
  int buffers() const;
  // Offscreen: the surface after drawing the stage. In a window: the stage
  // drawn by an offscreen renderer of the logical size.
  bool screenshot(const Stage& stage, const std::string& pngPath, std::string& error) override;
  // Frames presented: those that changed something, and those after invalidate().
  int framesPresented() const override;
  // Frames composed, whole or in part (render, draw or a screenshot), not
  // counting those that found nothing changed.
  std::uint64_t framesComposed() const;
  // Of those, the frames composed in part (boxes of the screen, not all of it).
  std::uint64_t framesComposedInPart() const;
  // Output pixels per screen pixel of the stage, as of the last frame.
  double density() const;
  // An output pixel position in the stage's screen pixels, as of the last frame.
  Point outputToStage(double px, double py) const;

  // Bitmaps made so far: rasterised with cairo (art, text and cached
  // subtrees) or resampled for a turning graphic.
  std::uint64_t rasterisations() const;
  // Bitmaps currently held (as textures or, software, as pixels).
  std::size_t bitmapsHeld() const;
  // Releases every cached bitmap the last two frames did not draw (the system
  // is short of memory, or the game goes to the background): they are made
  // again when next drawn.
  void dropCaches();
  // The threads that compose a large software frame (1280 x 720 and over)
  // beside the calling one, a band of rows each in turn: as many as the
  // machine has processors to spare (at most three) unless set here (0: the
  // calling thread alone).
  void setComposeHelpers(int helpers);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
