#pragma once
// Gamepads through SDL's game-controller layer (with the controller database
// SDL ships): every controller attached is opened, hot-plugging included, and
// its events become the stage's pad events. The virtual controller is SDL's
// virtual joystick, typed as a game controller.
#include <map>
#include <memory>

#include "../Gamepad.h"

union SDL_Event;

namespace ts {

class Stage;

class SdlGamepads : public Gamepads {
 public:
  // Starts SDL's game-controller subsystem; when it cannot start, there are
  // no pads (said once on standard error) and the game goes on without.
  explicit SdlGamepads(Stage& stage);
  ~SdlGamepads() override;
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Converts one SDL event of a controller for the stage; returns whether it
  // was one (a window's event loop hands every event here first).
  bool handle(const SDL_Event& e);

  void pump() override;
  std::string attachVirtual() override;
  std::string detachVirtual() override;
  std::string setVirtualAxis(const std::string& axis, double value) override;
  std::string setVirtualButton(const std::string& button, bool down) override;
  int attached() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
