#include "SdlPlatform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include "../DataFiles.h"
#include "../Stage.h"
#include "SdlGamepads.h"
#include "SdlRenderer.h"
#include "SdlSystem.h"
#include "X11Presenter.h"

namespace ts {

namespace {

// Whether the machine has a GPU device a driver could use (desktop Linux: a
// DRM node under /dev/dri; elsewhere, Android included, assumed, and the
// renderer SDL gives decides). A forced render driver (SDL_RENDER_DRIVER) is
// always tried.
bool hasGpuDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

// Whether an "accelerated" renderer is a software rasteriser after all: the
// OpenGL renderers on Mesa's llvmpipe or softpipe (a machine without a GPU),
// or a renderer that says it is software. The OpenGL renderer's context is
// current after its creation, so its GL_RENDERER string can be asked.
bool rasterisesInSoftware(SDL_Renderer* sdl) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  const std::string name = info.name ? info.name : "";
  if (name.rfind("opengl", 0) != 0) return false;
  constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* what = getString ? getString(GL_RENDERER_NAME) : nullptr;
  if (!what) return false;
  const std::string renderer(reinterpret_cast<const char*>(what));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (renderer.find(soft) != std::string::npos) return true;
  return false;
}

// The window's icon in the game's data (the 128-pixel one of the icon theme).
constexpr const char* WINDOW_ICON = "icon.png";

// The game's own key names; other keys keep SDL's name.
std::string keyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_LEFT:
      return "Left";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_SPACE:
      return "Space";
    case SDLK_AC_BACK:
      return "Back";  // Escape keeps SDL's name: on the desktop it pauses and goes back
    default:
      return SDL_GetKeyName(key);
  }
}

// The window's icon: the game's icon picture of its data, when there is one.
void setWindowIcon(SDL_Window* window) {
  if (!dataFiles().has(WINDOW_ICON)) return;
  auto bytes = dataFiles().read(WINDOW_ICON);
  if (!bytes) return;
  SDL_Surface* icon = IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
  if (!icon) {
    std::cerr << "tightspot: cannot read the window icon " << WINDOW_ICON << ": " << SDL_GetError() << "\n";
    return;
  }
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

struct SdlPlatform::Impl {
  Stage* stage = nullptr;  // not owned; outlives the platform
  int width = 0, height = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<SdlRenderer> renderer;
  std::unique_ptr<SdlGamepads> pads;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* hand = nullptr;
  bool handShown = false;
  int mouseId = 0;  // the stage's id of the pressed mouse; 0 while it is up
  bool exit = false;
  Uint64 start = 0;
  // Touch fingers by SDL's (device, finger) ids, as the stage's ids 1, 2, ...
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;

  void handle(const SDL_Event& e);
  void handleKey(const SDL_KeyboardEvent& k, bool down);
  bool windowKey(const SDL_KeyboardEvent& k, bool down);
  void setFullscreen(bool on);
  // A position in window coordinates (mouse) in the stage's screen pixels.
  Point toStage(double windowX, double windowY) const;
  void handleWindow(const SDL_WindowEvent& w);
  void handleFinger(const SDL_TouchFingerEvent& f);
  void updateCursor(double x, double y);
  int fingerId(const SDL_TouchFingerEvent& f, bool create);
  int freeId() const;
  void draw() { renderer->render(*stage); }
};

Point SdlPlatform::Impl::toStage(double wx, double wy) const {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0 || ww <= 0 || wh <= 0) ow = ww, oh = wh;
  // A high-density output has more pixels than the window has points.
  return renderer->outputToStage(wx * ow / std::max(ww, 1), wy * oh / std::max(wh, 1));
}

void SdlPlatform::Impl::setFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    std::cerr << "tightspot: cannot switch full screen " << (on ? "on" : "off") << ": " << SDL_GetError() << "\n";
}

// The window's own keys: F11 and Alt+Enter switch full screen. They do not
// reach the game.
bool SdlPlatform::Impl::windowKey(const SDL_KeyboardEvent& k, bool down) {
  const SDL_Keycode key = k.keysym.sym;
  const bool altEnter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT);
  if (key != SDLK_F11 && !altEnter) return false;
  if (down && !k.repeat) {
    setFullscreen((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0);
    stage->fullscreenSwitched.emit((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
  }
  return true;
}

void SdlPlatform::Impl::handleKey(const SDL_KeyboardEvent& k, bool down) {
  if (windowKey(k, down) || k.repeat) return;
  const std::string name = keyName(k.keysym.sym);
  if (name.empty()) return;
  if (!down) {
    stage->releaseKey(name);
    return;
  }
  KeyEvent e = stage->pressKey(name);
  // The Back key's default action leaves the game, unless a handler cancelled it.
  if (name == "Back" && !e.defaultPrevented) exit = true;
}

void SdlPlatform::Impl::handleWindow(const SDL_WindowEvent& w) {
  // The window's pixels were lost or must be shown again: the next frame is
  // drawn and presented whole, whether or not the game changed it.
  switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      renderer->invalidate();
      break;
    default:
      break;
  }
  switch (w.event) {
    // Losing the focus or being minimised sends the game to the background.
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      stage->deactivated.emit();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
      stage->activated.emit();
      break;
    case SDL_WINDOWEVENT_LEAVE:
      stage->pointerLeft();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // While stopped (frame rate 0) nothing else redraws an uncovered window.
      if (stage->frameRate <= 0) draw();
      break;
    default:
      break;
  }
}

int SdlPlatform::Impl::fingerId(const SDL_TouchFingerEvent& f, bool create) {
  const auto key = std::make_pair(f.touchId, f.fingerId);
  auto it = fingers.find(key);
  if (it != fingers.end()) return it->second;
  if (!create) return 0;
  const int id = freeId();
  fingers[key] = id;
  return id;
}

// The lowest id held neither by a finger nor by the pressed mouse: the mouse
// and the fingers never share one, whichever came first.
int SdlPlatform::Impl::freeId() const {
  auto taken = [this](int id) {
    if (id == mouseId) return true;
    for (const auto& [k, v] : fingers)
      if (v == id) return true;
    return false;
  };
  int id = 1;
  while (taken(id)) ++id;
  return id;
}

void SdlPlatform::Impl::handleFinger(const SDL_TouchFingerEvent& f) {
  // SDL reports finger positions normalised to the window.
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0) SDL_GetWindowSize(window, &ow, &oh);
  const Point at = renderer->outputToStage(f.x * ow, f.y * oh);
  const double x = at.x, y = at.y;
  if (f.type == SDL_FINGERDOWN) {
    stage->pointerDown(fingerId(f, true), x, y);
  } else if (int id = fingerId(f, false)) {
    if (f.type == SDL_FINGERMOTION) {
      stage->pointerMove(id, x, y);
    } else {
      fingers.erase(std::make_pair(f.touchId, f.fingerId));
      stage->pointerUp(id, x, y);
    }
  }
}

void SdlPlatform::Impl::updateCursor(double x, double y) {
  const bool wanted = stage->handCursorAt(x, y);
  if (wanted == handShown) return;
  handShown = wanted;
  if (SDL_Cursor* c = wanted ? hand : arrow) SDL_SetCursor(c);
}

void SdlPlatform::Impl::handle(const SDL_Event& e) {
  if (pads && pads->handle(e)) return;
  switch (e.type) {
    case SDL_QUIT:
      exit = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches also arrive as fingers; take each input once.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_RIGHT) stage->secondaryButtonChanged(down);
      if (e.button.button != SDL_BUTTON_LEFT) break;
      const Point at = toStage(e.button.x, e.button.y);
      if (down && mouseId == 0) {
        mouseId = freeId();
        stage->pointerDown(mouseId, at.x, at.y);
      } else if (!down && mouseId != 0) {
        const int id = mouseId;
        mouseId = 0;
        stage->pointerUp(id, at.x, at.y);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      const Point at = toStage(e.motion.x, e.motion.y);
      if (mouseId != 0) stage->pointerMove(mouseId, at.x, at.y);
      stage->pointerHover(at.x, at.y);
      updateCursor(at.x, at.y);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) handleFinger(e.tfinger);
      break;
    case SDL_WINDOWEVENT:
      handleWindow(e.window);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      stage->deactivated.emit();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      renderer->invalidate();
      stage->activated.emit();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      renderer->invalidate();
      break;
    default:
      break;
  }
}

SdlPlatform::SdlPlatform(Stage& stage, int width, int height, const std::string& title, bool fullscreen)
    : impl_(std::make_unique<Impl>()) {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
  fullscreen = true;
#endif
  if (!fullscreen && (width <= 0 || height <= 0)) throw std::runtime_error("window size must be positive");
  // The game is played in landscape; a phone keeps it there.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  // Android's Back key comes to the game as Back (the exit prompt) instead of
  // leaving the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  nameTheApplication();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
  // Without a display SDL falls back to a driver that shows nothing, and the
  // game would run unseen until killed: only taken when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error(
        "no display to show the game on (neither X11 nor Wayland answered); play it on a "
        "desktop, or run it with --headless and a script");
  }
  SDL_DisplayMode display;
  if (fullscreen && (width <= 0 || height <= 0)) {
    if (SDL_GetDesktopDisplayMode(0, &display) != 0) {
      std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      throw std::runtime_error("cannot measure the display: " + why);
    }
    // Landscape, whichever way the display reports itself.
    width = std::max(display.w, display.h);
    height = std::min(display.w, display.h);
  }
  Impl& p = *impl_;
  p.stage = &stage;
  p.width = width;
  p.height = height;
  // High-density drawables: the art is drawn at the output's real pixels.
  const Uint32 flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  p.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!p.window) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open a window: " + why);
  }
  setWindowIcon(p.window);
  // A forced driver (SDL_RENDER_DRIVER=software) turns batching off unless asked for.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // Without a GPU, SDL's software renderer straight into the window's own
  // framebuffer (not through an OpenGL texture) does the same frame in a
  // fraction of the time and memory, and the game composes into it itself.
  // A machine with no GPU device at all is not even asked for OpenGL (Mesa's
  // software rasteriser alone costs about 60 MB and a quarter of a second).
  const bool gpu = hasGpuDevice();
  p.sdl = gpu ? SDL_CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (p.sdl && rasterisesInSoftware(p.sdl)) {
    SDL_DestroyRenderer(p.sdl);
    p.sdl = nullptr;
  }
  bool framebuffer = false;
  if (!p.sdl) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    p.sdl = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
    framebuffer = p.sdl != nullptr;
  }
  if (!p.sdl) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(p.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot create a renderer: " + why);
  }
  // The game measures its size once; a resized window letterboxes it, drawn
  // at the window's real pixels (the renderer fits it to the output).
  p.renderer = std::make_unique<SdlRenderer>(p.sdl, width, height);
  // On X11 the framebuffer is double-buffered: the server copies one frame
  // while the next is composed.
  if (framebuffer)
    if (auto presenter = createX11Presenter(p.window)) p.renderer->presentThrough(std::move(presenter));
  p.pads = std::make_unique<SdlGamepads>(stage);
  p.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  p.hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  p.start = SDL_GetTicks64();
}

int SdlPlatform::width() const {
  return impl_->width;
}
int SdlPlatform::height() const {
  return impl_->height;
}

SdlPlatform::~SdlPlatform() {
  Impl& p = *impl_;
  p.pads.reset();
  p.renderer.reset();  // its textures go before the renderer they belong to
  if (p.hand) SDL_FreeCursor(p.hand);
  if (p.arrow) SDL_FreeCursor(p.arrow);
  SDL_DestroyRenderer(p.sdl);
  SDL_DestroyWindow(p.window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::int64_t SdlPlatform::millis() const {
  return static_cast<std::int64_t>(SDL_GetTicks64() - impl_->start);
}

void SdlPlatform::renderNow() {
  impl_->draw();
}

void SdlPlatform::keepAwake(bool on) {
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void SdlPlatform::exitApplication() {
  impl_->exit = true;
}
bool SdlPlatform::exitRequested() const {
  return impl_->exit;
}

void SdlPlatform::pumpEvents() {
  SDL_Event e;
  // Not held while SDL waits or pumps (a paused Android app waits there): a
  // system warning on another thread is handled in between.
  while (!impl_->exit && SDL_PollEvent(&e)) {
    std::lock_guard<std::recursive_mutex> busy(AppWarnings::gameLock());
    impl_->handle(e);
  }
}

void SdlPlatform::runLoop(const std::function<void()>& afterTick) {
  Impl& p = *impl_;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 next = SDL_GetPerformanceCounter();
  while (!p.exit) {
    pumpEvents();
    if (p.exit) break;
    const int rate = p.stage->frameRate;
    SDL_Event e;
    if (rate <= 0) {
      // Stopped: no ticks and no drawing; sleep until something happens.
      if (SDL_WaitEventTimeout(&e, 500)) {
        std::lock_guard<std::recursive_mutex> busy(AppWarnings::gameLock());
        p.handle(e);
      }
      next = SDL_GetPerformanceCounter();
      continue;
    }
    const Uint64 period = freq / static_cast<Uint64>(rate);
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now < next) {
      const int waitMs = static_cast<int>((next - now) * 1000 / freq);
      if (waitMs > 0 && SDL_WaitEventTimeout(&e, waitMs)) {
        std::lock_guard<std::recursive_mutex> busy(AppWarnings::gameLock());
        p.handle(e);
      }
      continue;
    }
    // The tick and its drawing run whole before a system warning is handled.
    std::unique_lock<std::recursive_mutex> busy(AppWarnings::gameLock());
    p.stage->tick();
    if (afterTick) afterTick();
    if (p.exit) break;
    p.draw();
    busy.unlock();
    // After a stall, start a fresh cadence instead of catching up in a burst.
    next += period;
    if (SDL_GetPerformanceCounter() > next + period) next = SDL_GetPerformanceCounter() + period;
  }
}

Renderer& SdlPlatform::renderer() {
  return *impl_->renderer;
}

Gamepads& SdlPlatform::gamepads() {
  return *impl_->pads;
}

bool SdlPlatform::fullscreen() const {
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}
void SdlPlatform::setFullscreen(bool on) {
  impl_->setFullscreen(on);
}

void SdlPlatform::outputSize(int& w, int& h) const {
  if (SDL_GetRendererOutputSize(impl_->sdl, &w, &h) != 0) w = impl_->width, h = impl_->height;
}

void SdlPlatform::dropCaches() {
  impl_->renderer->dropCaches();
}

int SdlPlatform::buffers() const {
  return impl_->renderer->buffers();
}

void SdlPlatform::launchUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) std::cerr << "tightspot: cannot open '" << url << "': " << SDL_GetError() << "\n";
}

}  // namespace ts
