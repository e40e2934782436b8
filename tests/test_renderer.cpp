// The cairo/SDL renderer: offscreen screenshots of small fixture art, checked
// pixel by pixel, and the texture caches.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Stage.h"
#include "platform/sdl/BitmapCache.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlRenderer.h"

using namespace ts;

#include "support/RendererFixture.h"

using namespace rendertest;

namespace {

TEST_F(RendererTest, ScreenshotIsStageSizedWithShapesInTheirColours) {
  add("RedBox");
  add("Ring", 120, 40);
  add("Fade", 20, 100);
  add("Bar", 150, 120).alpha = 0.5;
  auto pic = shoot();
  ASSERT_TRUE(pic->ok());
  EXPECT_EQ(pic->width(), W);
  EXPECT_EQ(pic->height(), H);
  struct Probe {
    int x, y;
    Rgb colour;
    const char* what;
  } probes[] = {
      {30, 25, RED, "inside the rectangle"},
      {8, 25, BLACK, "left of the rectangle"},
      {30, 42, BLACK, "below the rectangle"},
      {120, 40, BLUE, "centre of the circle"},
      {120, 40 - 20, WHITE, "on the circle's stroke"},
      {120, 40 - 25, BLACK, "outside the stroke"},
      {20, 110, RED, "start of the gradient"},
      {59, 110, BLUE, "end of the gradient"},
      {40, 110, Rgb{128, 0, 128}, "middle of the gradient"},
      {170, 125, Rgb{0, 128, 0}, "a half-transparent graphic over black"},
      {200, 80, BLACK, "empty stage"},
  };
  for (const auto& p : probes) EXPECT_TRUE(near(pic->at(p.x, p.y), p.colour, 10)) << p.what;
}

TEST_F(RendererTest, TransformsPlaceTheArt) {
  // The bar is 60 x 10 px of green and then 4 px of red on the positive side
  // of both local axes, from its origin at (120, 80). Each case probes a point
  // 40 px along it (55 when stretched) and 5 px into the green, its mirror
  // image across the bar's axis, and a point 12 px in, on the red.
  struct Case {
    const char* what;
    double rotation, scaleX, scaleY;
    int onX, onY, offX, offY, redX, redY;
  } cases[] = {
      {"plain", 0, 1, 1, 160, 85, 160, 75, 160, 92},
      {"rotated a quarter clockwise", 90, 1, 1, 115, 120, 125, 120, 108, 120},
      {"rotated 45 degrees", 45, 1, 1, 145, 112, 152, 105, 140, 117},
      {"mirrored left to right", 0, -1, 1, 80, 85, 160, 85, 80, 92},
      {"stretched", 0, 2, 1, 230, 85, 230, 75, 230, 92},
      {"upside down", 0, 1, -1, 160, 75, 160, 85, 160, 68},
      {"upside down and turned", 30, 1, -1, 157, 96, 152, 104, 161, 90},
  };
  Graphic& bar = add("Bar", 120, 80);
  for (const auto& c : cases) {
    bar.setRotation(c.rotation);
    bar.scaleX = c.scaleX, bar.scaleY = c.scaleY;
    auto pic = shoot();
    ASSERT_TRUE(pic->ok());
    EXPECT_TRUE(near(pic->at(c.onX, c.onY), GREEN, 40)) << c.what << ": on the bar";
    EXPECT_TRUE(near(pic->at(c.offX, c.offY), BLACK)) << c.what << ": off the bar";
    EXPECT_TRUE(near(pic->at(c.redX, c.redY), RED, 40)) << c.what << ": on the red edge";
  }
}

TEST_F(RendererTest, NestedTransformsAndAlphaMultiplyDownTheTree) {
  Graphic& outer = add("RedBox", 100, 20);  // red rectangle at (110..150, 30..60)
  outer.scaleX = outer.scaleY = 2;
  outer.alpha = 0.5;
  Graphic& inner = outer.addChild(Graphic::create("Bar"));
  inner.x = 10, inner.y = 40;  // screen (120, 100), 120 x 20 px at scale 2
  inner.alpha = 0.5;
  auto pic = shoot();
  EXPECT_TRUE(near(pic->at(130, 50), Rgb{128, 0, 0}, 10)) << "parent at half alpha";
  EXPECT_TRUE(near(pic->at(230, 110), Rgb{0, 64, 0}, 10)) << "child at a quarter, placed in the parent's scale";
  outer.visible = false;
  pic = shoot();
  EXPECT_TRUE(near(pic->at(130, 50), BLACK));
  EXPECT_TRUE(near(pic->at(230, 110), BLACK)) << "an invisible parent hides its children";
}

// Dark pixels of the text field's rendering: their number and mean x.
struct Ink {
  int count = 0;
  double meanX = 0;
};
Ink inkIn(const Picture& pic, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Rgb c = pic.at(x, y); c.r + c.g + c.b < 200) {
        ++ink.count;
        ink.meanX += x;
      }
  if (ink.count) ink.meanX /= ink.count;
  return ink;
}

TEST_F(RendererTest, TextIsDrawnInItsBoxWithItsAlignment) {
  Graphic& paper = add("Paper", 20, 60);  // white box (20..220, 60..100)
  Graphic* label = paper.child("label");
  ASSERT_NE(label, nullptr);
  struct Case {
    TextAlign align;
    double minMeanX, maxMeanX;
  } cases[] = {{TextAlign::Left, 20, 80}, {TextAlign::Center, 100, 140}, {TextAlign::Right, 160, 220}};
  for (const auto& c : cases) {
    TextFieldSpec spec = *label->textSpec();
    spec.align = c.align;
    paper.removeChild(*label);
    label = &paper.addChild(Graphic::createTextField(spec));
    auto pic = shoot();
    const Ink ink = inkIn(*pic, 20, 60, 220, 100);
    EXPECT_GT(ink.count, 100) << "the text leaves dark pixels in its box";
    EXPECT_GE(ink.meanX, c.minMeanX);
    EXPECT_LE(ink.meanX, c.maxMeanX);
    // Vertically centred: ink both above and below the box's middle, none at its edges.
    EXPECT_GT(inkIn(*pic, 20, 70, 220, 80).count, 0);
    EXPECT_GT(inkIn(*pic, 20, 80, 220, 90).count, 0);
    EXPECT_EQ(inkIn(*pic, 20, 60, 220, 63).count, 0);
    EXPECT_EQ(inkIn(*pic, 20, 97, 220, 100).count, 0);
  }
}

// A text longer than its box (a longer language) is drawn smaller until it
// fits: every letter inside the box, none cut at its edges.
TEST_F(RendererTest, TextTooWideForItsBoxIsShrunkToFitNotCut) {
  Graphic& paper = add("Paper", 20, 60);  // white box (20..220, 60..100)
  Graphic* label = paper.child("label");
  ASSERT_NE(label, nullptr);
  TextFieldSpec spec = *label->textSpec();
  spec.box = Rect{50, 0, 100, 40};  // the text's box: 70..170 on screen
  spec.align = TextAlign::Center;
  paper.removeChild(*label);
  label = &paper.addChild(Graphic::createTextField(spec));
  label->setText("FAR TOO LONG FOR THIS BOX");
  auto pic = shoot();
  EXPECT_GT(inkIn(*pic, 70, 60, 170, 100).count, 40) << "the text is drawn";
  EXPECT_EQ(inkIn(*pic, 20, 60, 69, 100).count, 0) << "nothing left of its box";
  EXPECT_EQ(inkIn(*pic, 171, 60, 220, 100).count, 0) << "nothing right of its box";
  // Its ends are there: ink near both edges of the box.
  EXPECT_GT(inkIn(*pic, 70, 60, 80, 100).count, 0);
  EXPECT_GT(inkIn(*pic, 160, 60, 170, 100).count, 0);
}

// A menu stretched wider than tall: its circles stay round and its text keeps
// the proportions of its glyphs, placed in the stretched box.
TEST_F(RendererTest, StretchedArtKeepsCirclesRoundAndTextInProportion) {
  auto extent = [](const Picture& pic, bool acrossX, int at, int from, int to) {
    int first = -1, last = -1;
    for (int i = from; i < to; ++i) {
      const Rgb c = acrossX ? pic.at(i, at) : pic.at(at, i);
      if (c.r + c.g + c.b > 200) last = i, first = first < 0 ? i : first;
    }
    return first < 0 ? 0 : last - first + 1;
  };
  Graphic& ring = add("Ring", 120, 80);
  ring.scaleX = 2.5;
  ring.scaleY = 1.5;
  auto pic = shoot();
  const int wide = extent(*pic, true, 80, 0, W), tall = extent(*pic, false, 120, 0, H);
  EXPECT_NEAR(wide, 2 * 22 * 1.5, 3);  // radius 20 and half the stroke, at the smaller scale
  EXPECT_NEAR(tall, 2 * 22 * 1.5, 3);
  stage_.removeChild(ring);

  // The ink of "HELLO" as wide stretched as it is unstretched.
  auto textInk = [&](double sx) {
    Graphic& paper = add("Paper", 0, 60);
    paper.scaleX = sx;
    auto shot = shoot();
    int first = W, last = -1;
    // Dark pixels on the white paper only (the stage round it is black).
    const int right = static_cast<int>(200 * sx) - 2;
    for (int y = 62; y < 98; ++y)
      for (int x = 2; x < right; ++x)
        if (Rgb c = shot->at(x, y); c.r + c.g + c.b < 200) first = std::min(first, x), last = std::max(last, x);
    stage_.removeChild(paper);
    return last - first + 1;
  };
  const int plain = textInk(1), stretched = textInk(1.2);
  EXPECT_GT(plain, 40);
  EXPECT_NEAR(stretched, plain, 2);
}

TEST_F(RendererTest, CachedTexturesAreReusedUntilTheArtChanges) {
  Graphic& paper = add("Paper", 20, 20);
  Graphic& box = add("RedBox", 0, 80);
  add("RedBox", 60, 80);  // the same class at the same scale shares the texture
  renderer_->render(stage_);
  const auto first = renderer_->rasterisations();
  EXPECT_EQ(first, 3u) << "paper, its text and one red box";
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), first) << "an identical frame rasterises nothing";
  EXPECT_EQ(renderer_->framesPresented(), 1) << "nor is it presented again";

  box.x += 33.5;
  box.scaleX = box.scaleY = 1.01;
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), first) << "moving or a tiny zoom reuse the texture";

  box.setRotation(30);
  box.alpha = 0.5;
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), first + 1) << "a turn is rasterised at its angle; a fade starts faded copies";
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), first + 2) << "an alpha that holds is baked into a bitmap once";
  box.setRotation(30.2);
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), first + 2) << "within the same half degree the turned bitmap is reused";
  const auto turned = renderer_->rasterisations();

  paper.child("label")->setText("WORLD");
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), turned + 1) << "new text is rasterised once";
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), turned + 1);

  box.scaleX = box.scaleY = 2;
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->rasterisations(), turned + 2) << "a real zoom rasterises at the new scale";
}

// A faded graphic fades as one picture, in the first frames (faded copies)
// and once its alpha is baked into its bitmap: the blue under the red does not
// show through.
TEST_F(RendererTest, AFadedGraphicFadesAsOnePicture) {
  Graphic& stack = add("Stack", 100, 60);
  stack.alpha = 0.5;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(shoot()->at(120, 80), Rgb{128, 0, 0}, 10)) << "frame " << i;
}

// An opaque bitmap that covers the whole screen spares the clearing; the
// frame after, whatever it leaves uncovered must be black again, and a faded
// cover is blended over black, not over the last frame.
TEST_F(RendererTest, UncoveredPixelsAreClearedAfterACoveringFrame) {
  Graphic& cover = add("Cover");  // red, 300 x 200, over the whole 240 x 160 stage
  EXPECT_TRUE(near(shoot()->at(5, 5), RED));
  cover.x = 100;
  auto pic = shoot();
  EXPECT_TRUE(near(pic->at(50, 80), BLACK)) << "left of the moved cover";
  EXPECT_TRUE(near(pic->at(150, 80), RED));
  cover.x = 0;
  cover.alpha = 0.5;
  for (int i = 0; i < 3; ++i) {  // faded copies first, then the baked fade
    pic = shoot();
    EXPECT_TRUE(near(pic->at(50, 80), Rgb{128, 0, 0}, 10)) << "frame " << i;
  }
}

TEST_F(RendererTest, TexturesOfArtNoLongerShownAreReleased) {
  add("Paper");
  add("Backdrop", 0, 60);
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->bitmapsHeld(), 3u) << "paper, its text and the cached backdrop";
  stage_.removeChildAt(0);
  stage_.childAt(0)->visible = false;
  for (int i = 0; i < 120; ++i) renderer_->render(stage_);
  EXPECT_EQ(renderer_->bitmapsHeld(), 1u) << "the hidden backdrop keeps its bitmap while it lives";
  stage_.removeChildAt(0);
  for (int i = 0; i < 30; ++i) renderer_->render(stage_);
  EXPECT_EQ(renderer_->bitmapsHeld(), 0u);
}

// A cached subtree (a level's background) goes with its graphic at the next
// frame, before whatever replaces it is made.
TEST_F(RendererTest, ACachedSubtreeGoesAtTheFrameAfterItsGraphic) {
  add("Backdrop", 0, 0);
  renderer_->render(stage_);
  ASSERT_EQ(renderer_->bitmapsHeld(), 1u) << "the backdrop with its red box";
  stage_.removeChildAt(0);
  add("Backdrop", 10, 10);
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->bitmapsHeld(), 1u) << "the new backdrop's bitmap, not beside the old one's";
}

TEST_F(RendererTest, FramesOfTheTimelineAreDrawn) {
  Graphic& blinker = add("Blinker", 100, 100);
  EXPECT_TRUE(near(shoot()->at(110, 110), RED));
  blinker.gotoAndStop(2);
  EXPECT_TRUE(near(shoot()->at(110, 110), GREEN));
}

TEST_F(RendererTest, CachedBitmapIsDrawnOnceWithItsSubtreeThenOnlyMoved) {
  Graphic& backdrop = add("Backdrop", 0, 0);  // green 100x50 with a red box at (10..50, 10..40)
  auto pic = shoot();
  EXPECT_TRUE(near(pic->at(80, 25), GREEN));
  EXPECT_TRUE(near(pic->at(30, 25), RED)) << "the subtree is part of the bitmap";
  const auto count = renderer_->rasterisations();

  backdrop.x = 100, backdrop.y = 60;
  backdrop.scaleX = backdrop.scaleY = 1.3;
  backdrop.child("spot")->visible = false;  // not seen: the bitmap is not redrawn
  pic = shoot();
  EXPECT_EQ(renderer_->rasterisations(), count);
  EXPECT_TRUE(near(pic->at(100 + 30 * 1.3, 60 + 25 * 1.3), RED, 12)) << "the bitmap is stretched and moved";
  EXPECT_TRUE(near(pic->at(100 + 120, 60 + 55), GREEN, 12));
  EXPECT_TRUE(near(pic->at(50, 25), BLACK)) << "nothing left at the old place";
}

TEST_F(RendererTest, SoftwareWindowsShowWhatTheOffscreenPictureShows) {
  // A window of the stage's size is drawn straight into; a larger one is
  // letterboxed by SDL. Either way its pixels are the screenshot's.
  add("Cover", 0, 0);
  add("Ring", 120, 80).alpha = 0.5;
  add("RedBox", 150, 20).setRotation(30);
  add("Paper", 20, 110).scaleX = 1.01;
  const auto expected = shoot();
  ASSERT_TRUE(expected->ok());
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (int scale : {1, 2}) {
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, W * scale, H * scale, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    SDL_RenderSetLogicalSize(sdl, W, H);
    {
      SdlRenderer renderer(sdl, W, H);
      for (int frame = 0; frame < 2; ++frame) renderer.render(stage_);
      SDL_Surface* shown = SDL_GetWindowSurface(window);
      ASSERT_NE(shown, nullptr);
      SDL_Surface* pixels = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
      ASSERT_NE(pixels, nullptr);
      int far = 0;
      for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 3) {
          const Uint32 p = static_cast<const Uint32*>(
              pixels->pixels)[(y * scale + scale / 2) * pixels->pitch / 4 + x * scale + scale / 2];
          const Rgb got{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                        static_cast<int>(p & 0xff)};
          // At twice the size the text is rasterised for that size: its
          // strokes land elsewhere.
          const bool text = x >= 20 && x < 225 && y >= 110 && y < 150;
          if (scale == 2 && text) continue;
          far += near(got, expected->at(x, y), scale == 1 ? 3 : 60) ? 0 : 1;
        }
      SDL_FreeSurface(pixels);
      EXPECT_EQ(far, 0) << "pixels unlike the screenshot in a window of " << scale << "x the stage";
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePathFails) {
  add("RedBox");
  std::string error;
  EXPECT_FALSE(renderer_->screenshot(stage_, "/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

}  // namespace

// On a high-density output (or a window larger than the stage) the stage is
// drawn at the output's real pixels: what a stage of twice the size shows with
// its art at twice the scale, pixel for pixel, and not an upscale of the
// picture at the stage's size.
TEST_F(RendererTest, ADrawableOfTwiceTheStageDrawsTheArtAtTwiceThePixels) {
  add("Ring", 120, 80);
  add("Paper", 20, 110);
  add("RedBox", 150, 20).setRotation(30);
  const auto single = shoot();
  auto dense = SdlRenderer::createOffscreen(W, H, 2);
  std::string error;
  ASSERT_TRUE(dense->screenshot(stage_, png_, error)) << error;
  const Picture twice(png_);
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice.width(), 2 * W);
  EXPECT_EQ(twice.height(), 2 * H);
  EXPECT_DOUBLE_EQ(dense->density(), 2);

  // The same art on a stage twice the size, every graphic at twice its scale.
  for (std::size_t i = 0; i < stage_.numChildren(); ++i) {
    Graphic& g = *stage_.childAt(i);
    g.x *= 2, g.y *= 2, g.scaleX *= 2, g.scaleY *= 2;
  }
  auto big = SdlRenderer::createOffscreen(2 * W, 2 * H);
  ASSERT_TRUE(big->screenshot(stage_, png_, error)) << error;
  const Picture reference(png_);
  int unlike = 0, unlikeUpscale = 0;
  for (int y = 0; y < 2 * H; ++y)
    for (int x = 0; x < 2 * W; ++x) {
      unlike += near(twice.at(x, y), reference.at(x, y), 2) ? 0 : 1;
      unlikeUpscale += near(single->at(x / 2, y / 2), reference.at(x, y), 2) ? 0 : 1;
    }
  EXPECT_EQ(unlike, 0);
  // The upscale is visibly coarser along every edge: the crisp picture is not one.
  EXPECT_GT(unlikeUpscale, 500);

  // A crisp edge: across the ring's right side, the ink goes from the white
  // stroke to black within two output pixels.
  int blend = 0;
  for (int x = 2 * (120 + 18); x < 2 * (120 + 28); ++x) {
    const Rgb p = twice.at(x, 2 * 80);
    if (!near(p, WHITE, 30) && !near(p, BLACK, 30)) ++blend;
  }
  EXPECT_LE(blend, 2);
}

// A window letterboxes the stage at its first size, drawn at the window's
// pixels, with the pointer taken back to the stage's pixels.
TEST_F(RendererTest, ALargerOutputLetterboxesTheStageAtItsRealPixels) {
  add("Cover", 0, 0);  // red, 300 x 200: over the whole stage
  // An output 3 x 2 times the stage: scaled by 2, centred across.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3 * W, 2 * H, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  {
    SdlRenderer renderer(sdl, W, H);
    renderer.draw(stage_);
    EXPECT_DOUBLE_EQ(renderer.density(), 2);
    const Point p = renderer.outputToStage(W / 2.0 + 2 * 10, 2 * 20);
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 20, 1e-9);
    auto pixel = [&](int x, int y) {
      const Uint32 v = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
      return Rgb{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
    };
    EXPECT_TRUE(near(pixel(W / 2 - 2, H), BLACK)) << "the bar left of the stage";
    EXPECT_TRUE(near(pixel(W / 2 + 2, H), RED)) << "the stage";
    EXPECT_TRUE(near(pixel(W / 2 + 2 * W - 2, H), RED)) << "the stage's right edge";
    EXPECT_TRUE(near(pixel(W / 2 + 2 * W + 2, H), BLACK)) << "the bar right of the stage";
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

// The art bitmaps kept beyond what the last two frames drew stay within a
// number of bytes: the least recently drawn go first, and the sweep takes
// what goes unused for long.
TEST(ArtBudget, ArtBeyondItsBytesGoesLeastRecentlyDrawnFirstButNeverWhatTheLastTwoFramesDrew) {
  BitmapCache cache;
  ArtClass art;
  auto keyOf = [&](int frame) { return ArtKey{&art, frame, 0, 0, false, 255, 0}; };
  for (int used = 1; used <= 6; ++used) {
    Bitmap b;
    b.w = 50, b.h = 50;  // 10,000 bytes
    b.pixels.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h));
    b.lastUsed = static_cast<std::uint64_t>(used);
    cache.addArt(keyOf(used), std::move(b));
  }
  EXPECT_EQ(cache.artBytes(), 60000u);
  cache.keepArtWithin(35000, 7);
  EXPECT_EQ(cache.artBytes(), 30000u);
  for (int used = 1; used <= 6; ++used)
    EXPECT_EQ(cache.findArt(keyOf(used)) != nullptr, used >= 4) << "the bitmap last drawn in frame " << used;
  cache.keepArtWithin(0, 7);
  EXPECT_EQ(cache.artBytes(), 10000u) << "what frame 6 drew stays in frame 7";
  EXPECT_NE(cache.findArt(keyOf(6)), nullptr);
  cache.sweep(6 + BitmapCache::KEEP_UNUSED + 1);
  EXPECT_EQ(cache.artBytes(), 0u);
}
