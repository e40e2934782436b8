/*
 * Joins the input sources into one Controls value and turns key names into held actions. A key
 * event passes through setKey, which first updates the flags of the matching table entries and
 * then the hold of each one's action. controls() reads those holds alone, never the key flags.
 */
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

std::vector<KeyboardControls::KeyEntry> KeyboardControls::defaultKeyTable() {
  std::vector<KeyEntry> table;
  for (const Binding& b : KEY_BINDINGS) table.push_back({std::string(b.key), b.action});
  return table;
}

bool KeyboardControls::setKey(std::string_view key, bool on) {
  bool bound = false;
  // The loop runs on after a match, so a key listed in several entries drives the action of each.
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (table_[i].key != key) continue;
    keysDown_[i] = on;
    bound = true;
    // Two keys of one action (Up and W): letting go of one leaves the action
    // held while the other is down.
    bool any = false;
    for (std::size_t j = 0; j < table_.size(); ++j) any = any || (keysDown_[j] && table_[j].action == table_[i].action);
    hold(table_[i].action, any);
  }
  return bound;
}

// The wheel and the gear keep their defaults, 0 and forward.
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
