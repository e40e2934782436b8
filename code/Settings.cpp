/*
 * Checks, stores and writes out the player's settings. Values come in as a whole JSON text through
 * fromText, which falls back to the default for a bad one, or one at a time through set and bind,
 * which refuse a bad one and change nothing; both ways share the same small checks. toText writes
 * everything back, merging in the keys that were not recognised. SettingsKeeper joins this to a
 * storage: load() fills the values, save() writes them and records how it went.
 */
#include "Settings.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace {

using nlohmann::json;

constexpr std::size_t MAX_KEY_NAME = 40;  // longer is not a key name

// The words allowed for the dashboard, used by both fromText and set. dashboardScale compares
// sizes by spelling, so a new size needs its factor there too.
const std::array<const char*, 2> SIDES = {"right", "left"};
const std::array<const char*, 3> SIZES = {"small", "normal", "large"};

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<const char*, N>& allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Takes any JSON value, also the discarded one a failed parse yields, which is no integer. The
// range is tested on a long long before callers take an int, so a huge number cannot wrap into
// range. 40 passes, 45 leaves 5 over the step, and 40.0 is not an integer type.
bool validVolume(const json& v) {
  if (!v.is_number_integer()) return false;
  const auto n = v.get<long long>();
  return n >= 0 && n <= Settings::MAX_VOLUME && n % Settings::VOLUME_STEP == 0;
}

bool validKeyName(const std::string& key) {
  return !key.empty() && key.size() <= MAX_KEY_NAME;
}

bool validLanguage(const std::string& code) {
  if (code.empty()) return true;
  if (code.size() < 2 || code.size() > 8) return false;
  // Only lower case letters and '-' pass, so `de` and `pt-br` are taken and `pt-BR` is not.
  return std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool parseFlag(const std::string& word, bool& value) {
  // The comma sets value and then yields true as the result; an unknown word leaves value as it
  // was.
  if (word == "on" || word == "true" || word == "1") return value = true, true;
  if (word == "off" || word == "false" || word == "0") return value = false, true;
  return false;
}

}  // namespace

// Has the same names as defaultBindings(), whose map sorts by name and so cannot carry this order.
// A new action belongs in both: bind() refuses one that has no entry in the bindings.
const std::vector<std::string>& Settings::actions() {
  static const std::vector<std::string> list = {"accelerate", "reverse", "left", "right", "handbrake", "pause", "map"};
  return list;
}

// Also serves as the list of known actions: fromText treats a name that is absent here as unknown.
// A second "" is a free slot.
const Settings::Bindings& Settings::defaultBindings() {
  static const Bindings defaults = {
      {"accelerate", {"Up", "W"}},  {"reverse", {"Down", "S"}}, {"left", {"Left", "A"}}, {"right", {"Right", "D"}},
      {"handbrake", {"Space", ""}}, {"pause", {"P", ""}},       {"map", {"M", ""}},
  };
  return defaults;
}

bool Settings::reservedKey(const std::string& key) {
  return key == "Escape" || key == "Back" || key == "Return" || key == "Keypad Enter" || key == "F11";
}

double Settings::dashboardScale() const {
  if (dashboardSize == "small") return 0.8;
  if (dashboardSize == "large") return 1.2;
  return 1;
}

std::string Settings::actionOf(const std::string& key) const {
  // Free slots hold "", so without this test an empty key would match the first action that has
  // one.
  if (key.empty()) return "";
  for (const auto& [action, keys] : bindings)
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return action;
  return "";
}

std::string Settings::bind(const std::string& action, std::size_t slot, const std::string& key) {
  auto it = bindings.find(action);
  if (it == bindings.end() || slot >= KEYS_PER_ACTION) return "no such action";
  if (!validKeyName(key)) return "not a key";
  if (reservedKey(key)) return key + " is the game's own";
  // Has to come before the search, since actionOf would find the key in this very slot and the
  // call would be refused.
  if (it->second[slot] == key) return "";
  // The search covers the action's own other slot too: "Left" for the second slot of left is
  // refused while the first holds it.
  const std::string other = actionOf(key);
  if (!other.empty()) return key + " is already " + other;
  it->second[slot] = key;
  return "";
}

bool Settings::fromText(const std::string& text, std::vector<std::string>& problems) {
  // With exceptions off, broken text comes back as a discarded value. The return below leaves this
  // object as it was, so load() puts in the defaults beforehand.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  // Everything is reset, the unknown keys too, so a second read does not mix with the first.
  const Settings defaults;
  *this = defaults;
  auto bad = [&](const std::string& key, const json& v) {
    problems.push_back(key + " " + v.dump() + " is not a valid value; the default is used");
  };
  for (const auto& [key, v] : doc.items()) {
    if (key == "musicVolume" || key == "effectsVolume") {
      if (validVolume(v))
        (key == "musicVolume" ? musicVolume : effectsVolume) = v.get<int>();
      else
        bad(key, v);
    } else if (key == "mute" || key == "fullscreen" || key == "ghost") {
      bool& flag = key == "mute" ? mute : key == "fullscreen" ? fullscreen : ghost;
      if (v.is_boolean())
        flag = v.get<bool>();
      else
        bad(key, v);
    } else if (key == "dashboard") {
      if (v.is_string() && oneOf(v.get<std::string>(), SIDES))
        dashboard = v.get<std::string>();
      else
        bad(key, v);
    } else if (key == "dashboardSize") {
      if (v.is_string() && oneOf(v.get<std::string>(), SIZES))
        dashboardSize = v.get<std::string>();
      else
        bad(key, v);
    } else if (key == "language") {
      if (v.is_string() && validLanguage(v.get<std::string>()))
        language = v.get<std::string>();
      else
        bad(key, v);
    } else if (key == "bindings") {
      if (!v.is_object()) {
        bad(key, v);
        continue;
      }
      // The file's keys first; an action it leaves out then takes those of
      // its defaults that are still free.
      Bindings read;
      // Keys already given out. The JSON object iterates sorted by name, so if accelerate and left
      // both claim "J", accelerate gets it and left's slot stays empty.
      std::set<std::string> used;
      for (const auto& [action, keys] : v.items()) {
        if (!defaultBindings().count(action)) {
          unknown["bindings"][action] = keys;  // an action of a later version
          continue;
        }
        json list = keys.is_string() ? json::array({keys}) : keys;
        // A wrong type or too long a list makes no entry in `read`, so the action gets its
        // defaults in the loop further down. An empty list does make an entry, and the action
        // stays without keys.
        if (!list.is_array() || list.size() > KEYS_PER_ACTION) {
          bad("bindings." + action, keys);
          continue;
        }
        auto& slots = read[action];
        for (std::size_t i = 0; i < list.size(); ++i) {
          const json& k = list[i];
          // toJson writes free slots as "", so these are no problem to report. Skipping one keeps
          // the positions: ["", "K"] fills the second slot only.
          if (k.is_string() && k.get<std::string>().empty()) continue;
          if (!k.is_string() || !validKeyName(k.get<std::string>()) || reservedKey(k.get<std::string>()) ||
              used.count(k.get<std::string>())) {
            problems.push_back("bindings." + action + " " + k.dump() +
                               " is not a free key of its own; the slot is left empty");
            continue;
          }
          slots[i] = k.get<std::string>();
          used.insert(slots[i]);
        }
      }
      for (const auto& [action, keys] : defaultBindings()) {
        if (read.count(action)) continue;
        auto& slots = read[action];
        // If the file binds just left to "W", accelerate takes "Up" here and its second slot stays
        // empty, as "W" is used.
        for (std::size_t i = 0; i < KEYS_PER_ACTION; ++i)
          if (!keys[i].empty() && !used.count(keys[i])) {
            slots[i] = keys[i];
            used.insert(keys[i]);
          }
      }
      bindings = std::move(read);
    } else {
      // Kept without a line in `problems`, for toText to write back.
      unknown[key] = v;
    }
  }
  return true;
}

nlohmann::json Settings::toJson() const {
  json binds = json::object();
  for (const auto& [action, keys] : bindings) binds[action] = json(keys);
  json out = {{"musicVolume", musicVolume},
              {"effectsVolume", effectsVolume},
              {"mute", mute},
              {"bindings", binds},
              {"dashboard", dashboard},
              {"dashboardSize", dashboardSize},
              {"fullscreen", fullscreen},
              {"ghost", ghost},
              {"language", language}};
  return out;
}

std::string Settings::toText() const {
  json out = toJson();
  for (const auto& [key, v] : unknown.items()) {
    // Merged action by action: assigning the whole object would replace the known bindings already
    // in `out`.
    if (key == "bindings" && v.is_object()) {
      for (const auto& [action, keys] : v.items()) out["bindings"][action] = keys;
    } else {
      out[key] = v;
    }
  }
  return out.dump(2) + "\n";
}

// Each branch checks before it assigns, so a refusal leaves the settings as they were. Nothing is
// written to the storage here.
std::string Settings::set(const std::string& key, const std::string& value) {
  if (key == "musicVolume" || key == "effectsVolume") {
    const json v = json::parse(value, nullptr, false);
    if (!validVolume(v)) return key + " takes 0 to 100 in steps of 10";
    (key == "musicVolume" ? musicVolume : effectsVolume) = v.get<int>();
  } else if (key == "mute" || key == "fullscreen" || key == "ghost") {
    bool& flag = key == "mute" ? mute : key == "fullscreen" ? fullscreen : ghost;
    if (!parseFlag(value, flag)) return key + " takes on or off";
  } else if (key == "dashboard") {
    if (!oneOf(value, SIDES)) return "dashboard takes right or left";
    dashboard = value;
  } else if (key == "dashboardSize") {
    if (!oneOf(value, SIZES)) return "dashboardSize takes small, normal or large";
    dashboardSize = value;
  } else if (key == "language") {
    if (!validLanguage(value)) return "language takes a language code such as en or de";
    language = value;
  } else if (key == "bindings") {
    if (value != "reset") return "bindings takes reset";
    resetBindings();
  } else if (key.rfind("bindings.", 0) == 0) {
    // bindings.ACTION KEY (the first slot) or bindings.ACTION.2 KEY
    std::string action = key.substr(9);
    std::size_t slot = 0;
    // "left.2" has its dot just before the last character: the slot is '2' - '1' = 1 and the
    // action is cut to "left". "left.0" wraps to a huge slot, which bind() refuses like others
    // past the range.
    if (action.size() > 2 && action[action.size() - 2] == '.') {
      slot = static_cast<std::size_t>(action.back() - '1');
      action.resize(action.size() - 2);
    }
    return bind(action, slot, value);
  } else {
    return "no setting " + key;
  }
  return "";
}

void SettingsKeeper::load() {
  std::string problem;
  const auto text = storage_->read(problem);
  // Set before anything can fail, as fromText leaves the values alone when it returns false.
  values = Settings();
  std::vector<std::string> problems;
  if (!text && problem.empty()) return;  // none yet: the defaults
  if (text && values.fromText(*text, problems)) {
    for (const std::string& p : problems) std::cerr << "tightspot: settings " << where() << ": " << p << "\n";
    return;
  }
  // Two ways lead here: a failed read has given its own reason, while text that was read but
  // refused gets this one.
  if (problem.empty()) problem = "it is not a JSON object";
  damaged_ = true;
  // Done at once, before a later save() writes to the same storage.
  setAsideAs_ = storage_->setAside();
  std::cerr << "tightspot: settings " << where() << " cannot be used (" << problem << ")"
            << (setAsideAs_.empty() ? std::string() : "; it is kept as " + setAsideAs_)
            << " and the defaults are used\n";
}

bool SettingsKeeper::save() {
  lastWrite_.made = true;
  // Cleared so that the reason of an earlier failure does not stay beside a later success.
  lastWrite_.reason.clear();
  lastWrite_.ok = storage_->write(values.toText(), lastWrite_.reason);
  if (!lastWrite_.ok) std::cerr << "tightspot: settings not saved: " << lastWrite_.reason << "\n";
  return lastWrite_.ok;
}
