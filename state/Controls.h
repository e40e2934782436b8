#pragma once
// The driver's controls as one value, and the keyboard's side of them.
//
// Each source of input keeps its own Controls: the keyboard (KeyboardControls
// below), the touch dashboard (fingers and the mouse) and the gamepad (both
// kept by ScreenControl). Once per frame the level merges them with
// mergeControls and hands the result to the car; the game-wide names (isUp,
// isDown, isLeft, isRight, spacePress, steeringWheel) are set from that
// merged value, for the state dump and for whoever reads them.
//
// Precedence, written once in mergeControls:
// - up, down, left, right and the hand brake are held while ANY source holds
//   them: letting go of a key releases only the keyboard's hold, so the pad's
//   trigger or a finger on the pedal keeps the power on.
// - the wheel and the gear are the dashboard's alone (the pad's stick turns
//   the dashboard's wheel; the gear switch is on the dashboard).
// - what the car makes of the merged value is the car's: reverse power wins
//   over forward, left lock over right, and full lock over the wheel.
//
// Device-free: keys are named as the stage names them ("Up", "Space").
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

struct Controls {
  bool up = false;         // forward power
  bool down = false;       // reverse power
  bool left = false;       // full left lock
  bool right = false;      // full right lock
  bool handBrake = false;  // the hull stopped every drive step
  double wheel = 0;        // the steering wheel, radians, clockwise positive
  bool forward = true;     // the gear: true forward, false reverse
  bool map = false;        // the map of the whole car park is held up

  bool operator==(const Controls&) const = default;
};

// The one merge of the sources; see the precedence above.
Controls mergeControls(const Controls& keyboard, const Controls& dashboard, const Controls& pad);

// What a key can do while a level runs.
enum class ControlAction { Up, Down, Left, Right, HandBrake, Map };

// The keyboard as a source: which actions its keys hold now. Keys map to
// actions through one table: KEY_BINDINGS until the player's keys are given
// (setKeyTable); every other key does nothing.
class KeyboardControls {
 public:
  struct Binding {
    std::string_view key;
    ControlAction action;
  };
  static constexpr std::array<Binding, 6> KEY_BINDINGS{{{"Up", ControlAction::Up},
                                                        {"Down", ControlAction::Down},
                                                        {"Left", ControlAction::Left},
                                                        {"Right", ControlAction::Right},
                                                        {"Space", ControlAction::HandBrake},
                                                        {"M", ControlAction::Map}}};

  // The table the keys go through: the player's keys (settings), several
  // keys to an action if need be. Every action is let go.
  struct KeyEntry {
    std::string key;
    ControlAction action;
  };
  void setKeyTable(std::vector<KeyEntry> table) {
    table_ = std::move(table);
    keysDown_.assign(table_.size(), false);
    held_.fill(false);
  }
  const std::vector<KeyEntry>& keyTable() const { return table_; }
  static std::vector<KeyEntry> defaultKeyTable();

  // A key-down holds its action, a key-up lets it go; false for a key that
  // is bound to nothing.
  bool press(std::string_view key) { return setKey(key, true); }
  bool release(std::string_view key) { return setKey(key, false); }
  void hold(ControlAction action, bool on) { held_[static_cast<std::size_t>(action)] = on; }
  bool holds(ControlAction action) const { return held_[static_cast<std::size_t>(action)]; }
  // Every action let go, keys still down or not (a held key acts again at its
  // next key-down).
  void releaseAll() {
    held_.fill(false);
    std::fill(keysDown_.begin(), keysDown_.end(), false);
  }
  // The keyboard's share: no wheel, and the gear is not its to say.
  Controls controls() const;

 private:
  bool setKey(std::string_view key, bool on);
  std::array<bool, 6> held_{};
  std::vector<KeyEntry> table_ = defaultKeyTable();
  std::vector<bool> keysDown_ = std::vector<bool>(table_.size(), false);  // by table entry
};
