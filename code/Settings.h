#pragma once
// The player's settings: sound volumes and mute, key bindings, the
// dashboard's side and size, full screen, the ghost car and the language.
// Kept across runs in a small JSON file (platform/store/ConfigFile.h) that a person
// can read and edit: a key the game does not know is kept as it is, a bad
// value goes back to its default with a line on standard error, and a file
// that is not a JSON object is set aside (Main tells the player).
//
// Plain values; Main applies them (MainSettings.cpp).
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/SettingsStorage.h"

struct Settings {
  static constexpr int VOLUME_STEP = 10;  // percent
  static constexpr int MAX_VOLUME = 100;
  // Keys an action may have (the screen shows this many slots per action).
  static constexpr std::size_t KEYS_PER_ACTION = 2;

  // The actions a key can be bound to, in the order the screen lists them.
  static const std::vector<std::string>& actions();
  // Action -> its keys (SDL's key names; "" is an empty slot), always
  // KEYS_PER_ACTION of them.
  using Bindings = std::map<std::string, std::array<std::string, KEYS_PER_ACTION>>;
  static const Bindings& defaultBindings();
  // Keys the game keeps for itself: Escape (pause, back), the Back key,
  // Return (presses the focused button), F11 (full screen).
  static bool reservedKey(const std::string& key);

  int musicVolume = MAX_VOLUME;    // 0..100 in steps of 10
  int effectsVolume = MAX_VOLUME;  // 0..100 in steps of 10
  bool mute = false;               // every sound off
  Bindings bindings = defaultBindings();
  std::string dashboard = "right";       // "right" (wheel on the left) or "left" (mirrored)
  std::string dashboardSize = "normal";  // "small", "normal" or "large"
  bool fullscreen = false;
  bool ghost = true;                                  // the ghost of the best drive shown (GameState::ghostOn)
  std::string language;                               // a catalog's code ("en", "de"); "" follows the system
  nlohmann::json unknown = nlohmann::json::object();  // keys the game does not know, kept as they are

  // Reads the file's text over the defaults. A bad value keeps its default
  // and adds a line to `problems`. False, with the defaults kept, when the
  // text is not a JSON object at all (a damaged file).
  bool fromText(const std::string& text, std::vector<std::string>& problems);
  std::string toText() const;  // the file's text, indented, unknown keys included
  nlohmann::json toJson() const;

  // Sets one setting by its file key from a word, as the settings screen
  // would ("musicVolume 40", "mute on", "dashboard left", "bindings.left
  // J", "bindings.left.2 K", "bindings reset"). Returns "" or why it was
  // refused.
  std::string set(const std::string& key, const std::string& value);

  // The action `key` is bound to, or "".
  std::string actionOf(const std::string& key) const;
  // Binds slot `slot` of `action` to `key`. Refused, with a short reason the
  // screen shows, when the key is the game's own or already another slot's;
  // binding a key to the slot that has it already changes nothing.
  std::string bind(const std::string& action, std::size_t slot, const std::string& key);
  void resetBindings() { bindings = defaultBindings(); }

  // "small" 0.8, "normal" 1, "large" 1.2: the dashboard's scale factor.
  double dashboardScale() const;
};

// The settings with the file they are kept in.
class SettingsKeeper {
 public:
  explicit SettingsKeeper(std::unique_ptr<ts::SettingsStorage> storage = std::make_unique<ts::MemorySettingsStorage>())
      : storage_(std::move(storage)) {}

  // Reads the file over the defaults. Bad values keep their defaults, each
  // with a line on standard error; a file that cannot be used is set aside,
  // the defaults are used and damaged() tells it (the player is told).
  void load();
  // Writes the values (and the unknown keys) to the file, atomically.
  bool save();

  Settings values;
  struct WriteResult {
    bool made = false, ok = false;
    std::string reason;
  };
  const WriteResult& lastWrite() const { return lastWrite_; }
  std::string where() const { return storage_->where(); }
  bool damaged() const { return damaged_; }
  const std::string& setAsideAs() const { return setAsideAs_; }  // where a damaged file went ("" if not moved)

 private:
  std::unique_ptr<ts::SettingsStorage> storage_;
  WriteResult lastWrite_;
  bool damaged_ = false;
  std::string setAsideAs_;
};
