#pragma once
// The desktop platform: an SDL2 window, SDL input converted into the stage's
// own events, the real millisecond clock and the game loop.
#include <functional>
#include <memory>

#include "../Gamepad.h"
#include "../Platform.h"
#include "../Renderer.h"

namespace ts {

class Stage;

class SdlPlatform : public Platform {
 public:
  // Opens a window of the given size (the size the game measures once; later
  // window resizes and full screen letterbox the game, drawn at the window's
  // real pixels). Throws std::runtime_error when SDL cannot open a window.
  // In full screen the window covers the display; a size of 0 x 0 is then the
  // display's own. Phones are always full screen, in landscape.
  SdlPlatform(Stage& stage, int width, int height, const std::string& title, bool fullscreen = false);
  ~SdlPlatform() override;

  std::int64_t millis() const override;
  void renderNow() override;
  void keepAwake(bool on) override;
  void exitApplication() override;
  bool exitRequested() const override;

  // Feeds pending SDL events to the stage: keys (arrows, space, Escape as
  // Back, with its default action of leaving; F11 and Alt+Enter switch full
  // screen and go no further), the pressed mouse and real fingers as fingers
  // with ids from 1 (the lowest free one at each press; the mouse and a
  // finger never share one; the mouse's right button as the stage's
  // secondary button, its position as hover), gamepads, window focus and app
  // background events as
  // activation and deactivation, and the window close button.
  void pumpEvents();
  // Runs until exit: events, then at the stage's frame rate one tick and one
  // drawing. At frame rate 0 no tick runs and nothing is drawn; the loop only
  // waits for events. `afterTick` runs after each tick (scripted runs).
  void runLoop(const std::function<void()>& afterTick = {});
  Renderer& renderer();
  Gamepads& gamepads();
  // The game's size (the first measure) and the output's real pixels.
  int width() const;
  int height() const;
  void outputSize(int& w, int& h) const;
  // The buffers the window's frames go round: 2 when a software window on X11
  // of 1920 x 1080 pixels or more presents from its own, 1 otherwise.
  int buffers() const;
  bool fullscreen() const override;
  void setFullscreen(bool on) override;
  // Releases the renderer's bitmaps not on screen (SdlRenderer::dropCaches).
  void dropCaches();

 protected:
  void launchUrl(const std::string& url) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
