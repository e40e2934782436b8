#pragma once
// Gamepads: the platform opens every game controller attached (and those
// plugged in later), and reports what they do on the stage (Stage::padAxis,
// padButton, padsChanged) by SDL's game-controller names:
//   axes    "leftx", "lefty", "rightx", "righty" (-1..1, right and down
//           positive), "lefttrigger", "righttrigger" (0..1);
//   buttons "a", "b", "x", "y", "back", "guide", "start", "leftstick",
//           "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown",
//           "dpleft", "dpright".
// A virtual controller stands in for a real one in scripted runs and tests.
#include <string>

namespace ts {

class Gamepads {
 public:
  virtual ~Gamepads() = default;
  // Delivers what the pads did since the last call to the stage (a headless
  // run calls it; a window's event loop delivers pad events itself).
  virtual void pump() = 0;
  // The virtual controller: attached (once; attaching again keeps the one
  // there), then moved like a real pad. Each returns "" or what went wrong,
  // and delivers the change to the stage at once.
  virtual std::string attachVirtual() = 0;
  virtual std::string detachVirtual() = 0;
  virtual std::string setVirtualAxis(const std::string& axis, double value) = 0;
  virtual std::string setVirtualButton(const std::string& button, bool down) = 0;
  virtual int attached() const = 0;
};

}  // namespace ts
