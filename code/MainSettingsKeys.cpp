// The settings' page of keys: each action's two keys, set by choosing a slot
// and pressing the key; a key the game keeps or another action has is
// refused with the reason; one button puts the defaults back.
#include "../platform/TextCatalog.h"
#include "Main.h"

namespace {

// The name the player reads for a key: the catalog's where it has one
// ("key.Space"), else SDL's own name in capitals.
std::string keyLabel(const std::string& key) {
  if (key.empty()) return "–";
  const std::string id = "key." + key;
  if (ts::TextCatalog::shared().has(id)) return ts::tr(id);
  std::string upper = key;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string actionLabel(const std::string& action) {
  return ts::tr("keys." + action);
}

bool shownAction(const std::string& action) {
  return action != "map" || Main::mapAvailable;
}

}  // namespace

void Main::showKeySettings() {
  if (keysScreen.get() || !settingsScreen.get()) return;
  keysScreen.show(addStage("KeySettings"));
  settingsScreen.get()->visible = false;  // the page stands in its place
  ts::Graphic* screen = keysScreen.get();
  keysMessage_.clear();
  auto subscribe = [&](const std::string& name) {
    if (ts::Graphic* button = screen->child(name))
      keysScreen.buttons.push_back(
          button->clicked.connect([this](ts::Graphic& clicked) { keysClick(std::string(clicked.name)); }));
  };
  for (const std::string& action : Settings::actions()) {
    const bool shown = shownAction(action);
    for (const char* part : {"Label", "1", "2", "Pad"})
      if (ts::Graphic* g = screen->child(action + part)) g->visible = shown;
    if (!shown) continue;
    subscribe(action + "1");
    subscribe(action + "2");
  }
  subscribe("resetBtn");
  subscribe("keysBackBtn");
  refreshKeysScreen();
  restoreModal();
  renderOneFrameAtOnce();
}

void Main::refreshKeysScreen() {
  ts::Graphic* screen = keysScreen.get();
  if (!screen) return;
  for (const auto& [action, keys] : settings().bindings) {
    for (std::size_t slot = 0; slot < Settings::KEYS_PER_ACTION; ++slot) {
      const std::string name = action + std::to_string(slot + 1);
      ts::Graphic* button = screen->child(name);
      ts::Graphic* label = button ? button->child("label") : nullptr;
      if (!label) continue;
      label->setText(waitingFor_ == name ? ts::tr("keys.press") : keyLabel(keys[slot]));
    }
  }
  std::string message = keysMessage_;
  if (!waitingFor_.empty())
    message =
        ts::TextCatalog::shared().format("keys.waiting", {actionLabel(waitingFor_.substr(0, waitingFor_.size() - 1))});
  if (ts::Graphic* field = screen->child("message")) field->setText(message);
}

void Main::keysClick(const std::string& name) {
  if (name == "resetBtn") {
    keyCaptureSub_.reset();
    waitingFor_.clear();
    changeSetting("bindings", "reset");
    keysMessage_ = ts::tr("keys.resetDone");
    refreshKeysScreen();
    return;
  }
  if (name == "keysBackBtn") {
    settingsBack();
    return;
  }
  // A slot: the next key pressed is its key.
  waitingFor_ = name;
  keysMessage_.clear();
  keyCaptureSub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) { onCaptureKey(e); });
  refreshKeysScreen();
}

void Main::onCaptureKey(ts::KeyEvent& key) {
  if (waitingFor_.empty() || key.key == "Back") return;  // the phone's Back keeps its own rule
  // The key is the slot's, not the menus' (Space and Return would press a button).
  key.stopImmediatePropagation();
  const std::string action = waitingFor_.substr(0, waitingFor_.size() - 1);
  const std::size_t slot = static_cast<std::size_t>(waitingFor_.back() - '1');
  waitingFor_.clear();
  keyCaptureSub_.reset();
  Settings& s = settings();
  const std::string holder = s.actionOf(key.key);
  if (Settings::reservedKey(key.key)) {
    keysMessage_ = ts::TextCatalog::shared().format("keys.reserved", {keyLabel(key.key)});
  } else if (!holder.empty() && s.bindings[action][slot] != key.key) {
    keysMessage_ = ts::TextCatalog::shared().format("keys.taken", {keyLabel(key.key), actionLabel(holder)});
  } else {
    keysMessage_.clear();
    changeSetting("bindings." + action + "." + std::to_string(slot + 1), key.key);
  }
  refreshKeysScreen();
}
