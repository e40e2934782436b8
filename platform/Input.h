#pragma once
// The game's own input events, converted from the platform's at its edge.
#include <string>

namespace ts {

// Key names: "Up", "Down", "Left", "Right", "Space", "Back" (Android's back
// key), otherwise the platform's own key name ("Escape", "W", ...).
struct KeyEvent {
  std::string key;
  bool defaultPrevented = false;    // cancels the platform's default action (Back: leave the app)
  bool propagationStopped = false;  // later handlers do not see the key
  void preventDefault() { defaultPrevented = true; }
  void stopImmediatePropagation() { propagationStopped = true; }
};

// A raw touch point: identifier 1 or more, position in screen pixels.
struct TouchEvent {
  int id = 1;
  double x = 0, y = 0;
};

enum class TouchMode { Points, Gestures };

// A gamepad's stick, trigger or button, by SDL's game-controller names
// ("leftx", "righttrigger", "a", "dpleft", "start", ...; see Gamepad.h).
// Sticks -1..1 (right and down positive), triggers 0..1, buttons 1 down and 0
// up.
struct PadEvent {
  std::string name;
  double value = 0;
  bool propagationStopped = false;  // later handlers, and the menus' focus, do not see it
  void stopImmediatePropagation() { propagationStopped = true; }
};

}  // namespace ts
