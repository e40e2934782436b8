/*
 * Gives each test a stage, an offscreen renderer and a library of simple coloured shapes. A test
 * places graphics with add(), calls shoot() to write the stage to a PNG and load it as a Picture,
 * then compares single pixels through at() and near(). The art library is installed as Graphic's
 * shared one during SetUp, so graphics can be created only between SetUp and TearDown.
 */
#pragma once
// The renderer tests' fixture: small art drawn offscreen, and the screenshot
// read back as pixels.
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
#include "platform/sdl/SdlRenderer.h"

namespace rendertest {

using namespace ts;

// Rectangles are x, y, width, height: Bar's red strip starts at y = 10, just where its green part
// ends, and is 4 high.
const char* FIXTURE_ART = R"({
  "palette": {"red": "#ff0000", "green": "#00ff00", "blue": "#0000ff", "white": "#ffffff", "ink": "#000000"},
  "classes": {
    "RedBox": {"draw": [{"rect": [10, 10, 40, 30], "fill": "$red"}]},
    "Ring": {"draw": [{"circle": [0, 0, 20], "fill": "$blue", "stroke": "$white", "width": 4}]},
    "Fade": {"draw": [{"rect": [0, 0, 40, 20], "fill": {"linear": [0, 0, 40, 0], "stops": [[0, "$red"], [1, "$blue"]]}}]},
    "Bar": {"draw": [{"rect": [0, 0, 60, 10], "fill": "$green"}, {"rect": [0, 10, 60, 4], "fill": "$red"}]},
    "Blinker": {"frames": 2, "draw": [{"rect": [0, 0, 20, 20], "fill": "$red", "frames": 1},
                                      {"rect": [0, 0, 20, 20], "fill": "$green", "frames": 2}]},
    "Paper": {"draw": [{"rect": [0, 0, 200, 40], "fill": "$white"}],
              "children": [{"name": "label", "textField": {"box": [0, 0, 200, 40], "size": 20, "bold": true,
                                                           "color": "$ink", "text": "HELLO"}}]},
    "Cover": {"draw": [{"rect": [0, 0, 300, 200], "fill": "$red"}]},
    "Stack": {"draw": [{"rect": [0, 0, 40, 40], "fill": "$blue"}, {"rect": [0, 0, 40, 40], "fill": "$red"}]},
    "Button": {"draw": [{"rect": [0, 0, 60, 30], "fill": "$blue"}],
               "children": [{"name": "glow", "class": "Ring", "state": "over", "at": [30, 15]}]},
    "Backdrop": {"cache": true, "draw": [{"rect": [0, 0, 100, 50], "fill": "$green"}],
                 "children": [{"name": "spot", "class": "RedBox"}]}
  }
})";

struct Rgb {
  int r, g, b;
};

// A PNG read back as 8-bit RGB pixels.
class Picture {
 public:
  // Converting to ARGB8888 gives every picture 32-bit pixels, whatever format the PNG loads in,
  // and at() relies on that. If loading or converting fails, surface_ stays null and ok() is
  // false.
  explicit Picture(const std::string& path) {
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() {
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() const { return surface_ != nullptr; }
  // Needs ok(): unlike at(), the two size getters don't check for a null surface.
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  Rgb at(int x, int y) const {
    // A missing picture or a point outside it gives -1000 in each channel, too far from any real
    // colour for near() to accept at its usual tolerance.
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return Rgb{-1000, -1000, -1000};
    // The pitch is in bytes and may include padding, so the row is found by bytes before the cast
    // to pixels.
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch);
    const Uint32 p = row[x];
    // Alpha sits in the top byte and is dropped: 0xFFFF8000 gives (255, 128, 0).
    return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance = 8) {
  // Each channel is judged alone. At tolerance 8, (250, 6, 0) counts as RED, but (255, 9, 0) does
  // not.
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

const Rgb BLACK{0, 0, 0}, RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, WHITE{255, 255, 255};

class RendererTest : public ::testing::Test {
 protected:
  static constexpr int W = 240, H = 160;

  void SetUp() override {
    library_.loadText(FIXTURE_ART, "renderer fixture");
    Graphic::setLibrary(&library_);
    renderer_ = SdlRenderer::createOffscreen(W, H);
    // The process id and test name keep tests running at the same time from overwriting each
    // other's picture.
    png_ = (std::filesystem::temp_directory_path() /
            ("tightspot_renderer_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"))
               .string();
  }
  void TearDown() override {
    // Graphics and textures go before the art they were made from.
    while (stage_.numChildren() > 0) stage_.removeChildAt(0);
    renderer_.reset();
    // The shared pointer must not outlive library_, which goes with this fixture.
    Graphic::setLibrary(nullptr);
    std::remove(png_.c_str());
  }

  // The stage owns the graphic; the reference holds until the stage lets it go.
  Graphic& add(const std::string& className, double x = 0, double y = 0) {
    Graphic& g = stage_.addChild(Graphic::create(className));
    g.x = x, g.y = y;
    return g;
  }
  std::unique_ptr<Picture> shoot() {
    std::string error;
    // A failed screenshot marks the test failed but doesn't stop it, so the Picture returned may
    // not be ok().
    EXPECT_TRUE(renderer_->screenshot(stage_, png_, error)) << error;
    return std::make_unique<Picture>(png_);
  }

  ArtLibrary library_;
  Stage stage_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::string png_;
};

}  // namespace rendertest
