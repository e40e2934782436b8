#include "Controls.h"

Controls mergeControls(const Controls& keyboard, const Controls& dashboard, const Controls& pad) {
  Controls merged;
  merged.up = keyboard.up || dashboard.up || pad.up;
  merged.down = keyboard.down || dashboard.down || pad.down;
  merged.left = keyboard.left || dashboard.left || pad.left;
  merged.right = keyboard.right || dashboard.right || pad.right;
  merged.handBrake = keyboard.handBrake || dashboard.handBrake || pad.handBrake;
  merged.map = keyboard.map || dashboard.map || pad.map;
  merged.wheel = dashboard.wheel;
  merged.forward = dashboard.forward;
  return merged;
}

bool KeyboardControls::setKey(std::string_view key, bool on) {
  for (const Binding& b : KEY_BINDINGS) {
    if (b.key != key) continue;
    hold(b.action, on);
    return true;
  }
  return false;
}

Controls KeyboardControls::controls() const {
  Controls c;
  c.up = holds(ControlAction::Up);
  c.down = holds(ControlAction::Down);
  c.left = holds(ControlAction::Left);
  c.right = holds(ControlAction::Right);
  c.handBrake = holds(ControlAction::HandBrake);
  c.map = holds(ControlAction::Map);
  return c;
}
