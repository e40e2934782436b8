// First, minimal version of the SDL platform: a window, events and an
// offscreen renderer that only clears. Replaced by the full renderer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <stdexcept>

#include "../Stage.h"
#include "SdlPlatform.h"

namespace ts {

namespace {
// Runs a stage under an SDL window, while its frames are drawn by a software renderer into a
// surface in memory. runLoop() repeats one pass (events, stage tick, the caller's hook, a pause)
// until the exit flag is set, by a quit event or by exitApplication(). The loop itself draws
// nothing: a frame is made when renderNow() or screenshot() is called.
class ClearRenderer : public Renderer {
 public:
  ClearRenderer(int w, int h) : w_(w), h_(h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  }
  ~ClearRenderer() override {
    // The renderer draws into the surface, so it goes first.
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  void render(const Stage&) override {
    if (!sdl_) return;
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    SDL_RenderPresent(sdl_);
    ++frames_;
  }
  bool screenshot(const Stage& stage, const std::string& path, std::string& error) override {
    if (!sdl_) {
      error = "no offscreen surface";
      return false;
    }
    // Draws afresh so that the file has a finished frame; this one counts in framesPresented()
    // too.
    render(stage);
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
      error = SDL_GetError();
      return false;
    }
    return true;
  }
  int framesPresented() const override { return frames_; }

 private:
  int w_, h_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  int frames_ = 0;
};
}  // namespace

std::unique_ptr<Renderer> createOffscreenRenderer(int width, int height) {
  return std::make_unique<ClearRenderer>(width, height);
}

struct SdlPlatform::Impl {
  // Non-owning: the stage must outlive the platform.
  Stage* stage = nullptr;
  SDL_Window* window = nullptr;
  std::unique_ptr<Renderer> renderer;
  bool exit = false;
  Uint64 start = 0;
};

SdlPlatform::SdlPlatform(Stage& stage, int width, int height, const std::string& title) : impl_(std::make_unique<Impl>()) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw std::runtime_error(SDL_GetError());
  impl_->stage = &stage;
  impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (!impl_->window) throw std::runtime_error(SDL_GetError());
  impl_->renderer = createOffscreenRenderer(width, height);
  // Taken last, so millis() counts from after the window was made.
  impl_->start = SDL_GetTicks64();
}
SdlPlatform::~SdlPlatform() {
  impl_->renderer.reset();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}
std::int64_t SdlPlatform::millis() const { return static_cast<std::int64_t>(SDL_GetTicks64() - impl_->start); }
void SdlPlatform::renderNow() { impl_->renderer->render(*impl_->stage); }
void SdlPlatform::keepAwake(bool) {}
void SdlPlatform::exitApplication() { impl_->exit = true; }
bool SdlPlatform::exitRequested() const { return impl_->exit; }
void SdlPlatform::pumpEvents() {
  SDL_Event e;
  // Empties the whole queue on each call; events other than a quit are dropped.
  while (SDL_PollEvent(&e))
    if (e.type == SDL_QUIT) impl_->exit = true;
}
void SdlPlatform::runLoop(const std::function<void()>& afterTick) {
  // Tested only between passes: a quit seen by pumpEvents() still gets that pass's tick, hook and
  // pause.
  while (!impl_->exit) {
    pumpEvents();
    impl_->stage->tick();
    if (afterTick) afterTick();
    // Comes on top of the pass's own work, so there are at most about 30 passes a second (1000 /
    // 33).
    SDL_Delay(33);
  }
}
Renderer& SdlPlatform::renderer() { return *impl_->renderer; }
void SdlPlatform::launchUrl(const std::string& url) { SDL_OpenURL(url.c_str()); }

}  // namespace ts
