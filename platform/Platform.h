#pragma once
// What the game needs from the machine it runs on, beyond the display tree and
// input: the clock, the application life cycle and the browser. A phone port
// implements this interface; Headless and SDL implementations live beside it.
#include <cstdint>
#include <string>
#include <vector>

namespace ts {

class Platform {
 public:
  virtual ~Platform() = default;
  // Whole milliseconds since the program started: real in a window, virtual in
  // a headless run (exactly 1000 ms per 30 ticks).
  virtual std::int64_t millis() const = 0;
  // Draws the display at once instead of at the next tick.
  virtual void renderNow() = 0;
  virtual void keepAwake(bool on) = 0;
  virtual void exitApplication() = 0;
  virtual bool exitRequested() const = 0;
  // Android's immersive full-screen mode; the desktop has none.
  virtual bool immersiveModeSupported() const { return false; }
  virtual void enterImmersiveMode() {}
  virtual int immersiveWidth() const { return 0; }
  virtual int immersiveHeight() const { return 0; }
  // Full screen (the desktop's window covers the display; F11 switches it
  // too). A platform without windows only remembers the choice.
  virtual bool fullscreen() const { return fullscreen_; }
  virtual void setFullscreen(bool on) { fullscreen_ = on; }
  // Opens an http or https URL in the browser; anything else is refused and
  // reported on standard error. Returns whether it was handed on.
  bool openUrl(const std::string& url);
  // The URLs handed to the browser, in order, for headless runs and tests.
  const std::string& lastOpenedUrl() const { return lastUrl_; }
  const std::vector<std::string>& openedUrls() const { return opened_; }

  static bool isWebUrl(const std::string& url);

 protected:
  virtual void launchUrl(const std::string& url) = 0;

 private:
  bool fullscreen_ = false;
  std::string lastUrl_;
  std::vector<std::string> opened_;
};

}  // namespace ts
