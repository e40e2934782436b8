#pragma once
// The software renderer's inner state, shared by its two halves: drawing the
// display tree into bitmaps and pieces (SdlRenderer.cpp) and the output the
// pieces land on, its clearing, the view and screenshots (SdlScreen.cpp).
// Private to platform/sdl.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <array>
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
#include "ComposeCrew.h"
#include "FrameOps.h"
#include "Ink.h"
#include "Owners.h"
#include "Presenter.h"
#include "RasterSteps.h"
#include "Rasterise.h"
#include "Resample.h"
#include "SdlRenderer.h"

namespace ts {

namespace {

using steps::poseOf;
using steps::scaleStep;
using steps::ScreenPose;
using steps::turnStep;

constexpr int DEFAULT_MAX_SIDE = 4096;     // largest texture side (64 MB), or the driver's limit if lower
constexpr std::uint64_t SWEEP_EVERY = 30;  // frames between releases of unused textures
constexpr int BAND = 32;                   // rows of a software screen composed together
constexpr std::size_t DAMAGE_BOXES = 8;    // boxes of a frame composed and presented again, at most
constexpr long CREW_AREA = 1L << 19;     // boxes of at least this many pixels (a 1280 x 720 screen) use several threads
constexpr std::size_t MAX_CLEARS = 256;  // rectangles of a frame's clear, past which no more drawings are cut out of it
constexpr double ART_SCREENS = 1.5;      // art bitmaps kept, in screens' worth of pixels (beyond what two frames draw)
constexpr double ART_SCREENS_TWO_BUFFERS = 1.0;  // the same beside a second buffer of the output (a screen of its own)

// What the renderers remember of a graphic between frames (its renderCache),
// each its own: a window's renderer and the one that takes its screenshots do
// not disturb each other's.
struct GraphicMemory {
  struct Seen {
    std::uint64_t renderer = 0;  // the renderer's number (0: none)
    double alpha = -1;           // the alpha it was last drawn with
    int turn = -1;               // the turn step it was last drawn at
  };
  std::array<Seen, 2> seen;
  // The renderer's memory of the graphic; a third renderer takes the second's
  // place, remembering nothing.
  Seen& of(std::uint64_t renderer) {
    for (Seen& s : seen)
      if (s.renderer == renderer) return s;
    Seen& taken = seen[0].renderer == 0 ? seen[0] : seen[1];
    taken = Seen{renderer};
    return taken;
  }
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
  // The frame's drawings in order (FrameOps.h), carried out once the tree is
  // walked, and those of the frame the output shows. The pixels of a software
  // screen are composed a band of rows at a time, so that the screen's rows
  // stay in the cache while every piece over them is copied or blended.
  std::vector<FrameOp> ops;
  // A frame's drawings on this screen (nullptr: drawn through SDL) with this view.
  struct Shown {
    SDL_Surface* screen = nullptr;
    int width = 0, height = 0, viewX = 0, viewY = 0;
    double viewScale = 0;
    bool operator==(const Shown&) const = default;
  };
  // What each buffer of the output holds: the frame last drawn into it (what
  // its drawings were, their pixels let go), or nothing known. One buffer,
  // the output's own, unless a presenter gives it more; `latest` holds the
  // frame the output shows or is about to. `showWhole` asks for every buffer
  // to be drawn again (the first frame, a window exposed or resized).
  struct Held {
    std::vector<FrameOp> ops;
    Shown view;
    bool known = false;
  };
  std::vector<Held> held = std::vector<Held>(1);
  std::size_t latest = 0;
  bool showWhole = true;
  std::unique_ptr<Presenter> presenter;  // the output's buffers and their display, if it has its own
  int pending = -1;                      // the presenter's buffer drawn into and not presented yet
  // What the last drawing did: nothing (the same frame), some boxes of the
  // screen (`damage`: where it differs from the frame shown before), or all
  // of it; and whether it is still to be presented. A presenter's buffer may
  // hold an older frame: the boxes composed into it are `redo`.
  enum class Drawn { Nothing, Part, Whole } drawn = Drawn::Nothing;
  std::vector<SDL_Rect> damage, redo;
  bool unpresented = false;
  std::vector<std::uint8_t> cellScratch;  // the first drawing's cover of the screen
  std::vector<ink::PixelRect> uncoveredScratch, clearScratch;
  std::uint64_t serials = 0;   // bitmaps numbered as they are made
  std::uint64_t number = 0;    // this renderer's, one of its own among the renderers
  std::uint64_t composed = 0;  // frames composed (whole or in part)
  std::uint64_t composedInPart = 0;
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
  // The opaque drawing of the frame that reaches most of the screen (the
  // level background): the screen is cleared only where it leaves it bare.
  struct Floor {
    const std::vector<ink::Span>* spans = nullptr;
    int x = 0, y = 0;
    long area = 0;
  } floor;
  ArtPainter painter;
  BitmapCache cache;
  // The art turned straight into the screen in this frame and the one
  // before: where the turning stops, its bitmap is made as the screen had it.
  std::vector<ArtKey> turnedDirect, turnedDirectBefore;
  std::unique_ptr<SdlRenderer> shooter;  // window screenshots
  std::unique_ptr<compose::Crew> crew;   // threads composing large boxes, started with the first

  void drawStage(const Stage& stage);
  void fitView();
  bool mayLeaveUncleared() const;
  void clear();
  void drawTree(const Graphic& g, const Matrix& parent, double parentAlpha);
  void drawOwn(const Graphic& g, const Matrix& m, double alpha);
  ArtKey artKeyOf(const Graphic& g, const ScreenPose& pose, int alpha) const;
  Bitmap* artBitmap(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha, bool turning);
  Bitmap* uprightOf(const ArtKey& key, const ScreenPose& pose);
  bool drawTurning(const Graphic& g, const Matrix& m, const ScreenPose& pose, int alpha, double mod);
  Bitmap& subtreeBitmap(const Graphic& g, const Matrix& m);
  Bitmap& textBitmap(const Graphic& g, double sx, double sy);
  Bitmap rasterise(const raster::Drawing& draw, const Matrix& toRaster, bool keepPixels = false, int fade = 255);
  Bitmap turned(const Bitmap& upright, int turn);
  void upload(Bitmap& b, bool keepPixels);
  bool ensureTexture(Bitmap& b);
  SDL_Surface* writableScreen() const;
  void clearUnderFloor();
  SDL_Surface* output() const;
  bool differs(const Held& h, const Shown& now, std::vector<SDL_Rect>& boxes) const;
  std::size_t bufferToDraw();
  void dropPresenter();
  void presentThrough(std::unique_ptr<Presenter> next);
  std::size_t artBudget() const;
  void carryOut();
  void composeInto(const SDL_Rect& box);
  void composeRun(std::size_t first, std::size_t last, const SDL_Rect& box);
  void composeBand(std::size_t first, std::size_t last, const SDL_Rect& box, int top) const;
  void blendTurnedRow(const FrameOp& p, std::uint32_t* d, int row, int from, int count) const;
  void drawThroughSdl(const FrameOp& op);
  void present();
  bool onScreen(const Matrix& m, const Rect& local) const;
  enum class Placed { Nowhere, Exactly, Stretched };
  Placed placeExactly(int w, int h, const Matrix& toTexture, const Matrix& m, double alpha, int& x, int& y,
                      Uint8& mod) const;
  void drawBitmap(Bitmap& b, const Matrix& m, double alpha, bool turnedAlready);
  void drawSpans(Bitmap& b, int x, int y, Uint8 alpha);
};

}  // namespace ts
