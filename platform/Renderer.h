#pragma once
// Draws the display tree. The SDL implementation rasterises vector art with
// cairo into textures cached per art, frame and on-screen scale.
#include <string>

namespace ts {

class Stage;

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws one frame of the stage and presents it.
  virtual void render(const Stage& stage) = 0;
  // Draws the stage into a PNG file of the stage's size. Returns false and
  // fills `error` on failure.
  virtual bool screenshot(const Stage& stage, const std::string& pngPath, std::string& error) = 0;
  virtual int framesPresented() const = 0;
};

}  // namespace ts

#include <memory>

namespace ts {
// A software renderer drawing a stage of the given size into an offscreen
// surface `density` times as large (as a high-density display would), for
// headless screenshots and benchmarks (implemented in platform/sdl/).
std::unique_ptr<Renderer> createOffscreenRenderer(int width, int height, double density = 1);
}  // namespace ts
