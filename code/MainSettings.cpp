// The player's settings: the values and their file, what each one changes at
// once (the volumes, mute, full screen, the dashboard), the settings screen
// over the title or the pause screen, and its page of keys.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "../platform/TextCatalog.h"
#include "../widgets/DashboardLayout.h"
#include "../widgets/ScreenControl.h"
#include "Main.h"

namespace {

// Counted in enterFrame ticks, 8 * 30 = 240, so the seconds hold only while the stage runs at 30
// frames a second.
constexpr int SETTINGS_NOTICE_FRAMES = 8 * 30;  // about 8 seconds

// The settings screen's buttons, each acted on by settingsClick.
const std::initializer_list<const char*> SETTINGS_BUTTONS = {"musicDown", "musicUp",       "effectsDown",  "effectsUp",
                                                             "muteBtn",   "fullscreenBtn", "dashboardBtn", "sizeBtn",
                                                             "ghostBtn",  "keysBtn",       "backBtn"};

// The order is the order in which the size button steps, and settingsClick has the count of 3
// written into it. Each word is also the end of a text key, "settings.size." plus the word, so a
// new size needs all three changed together.
const char* SIZES[] = {"small", "normal", "large"};

std::string onOff(bool on) {
  return ts::tr(on ? "settings.on" : "settings.off");
}

// The text sits in a "label" child of the button. A missing screen, button or label is passed
// over, so a screen's art may leave one out.
void setLabel(ts::Graphic* screen, const char* button, const std::string& text) {
  if (!screen) return;
  if (ts::Graphic* b = screen->child(button))
    if (ts::Graphic* label = b->child("label")) label->setText(text);
}

// Unlike setLabel, this sets the text on the named child itself.
void setField(ts::Graphic* screen, const char* field, const std::string& text) {
  if (!screen) return;
  if (ts::Graphic* f = screen->child(field)) f->setText(text);
}

}  // namespace

// A null keeper leaves the present one in place, and the ghost switch is copied from whichever
// keeper is then held. Nothing else is applied here; that is left to applySettings.
void Main::setSettings(std::unique_ptr<SettingsKeeper> keeper) {
  if (keeper) settings_ = std::move(keeper);
  ghostOn = settings_->values.ghost;  // one switch: the setting is the ghost's
}

// The gain runs as a fraction of the stored percentage: a volume of 70 gives 0.7. Mute gives 0
// without touching the stored volume, so unmuting brings the same 0.7 back.
double Main::musicGain() const {
  const Settings& s = settings_->values;
  return s.mute ? 0 : s.musicVolume / 100.0;
}

double Main::effectsGain() const {
  const Settings& s = settings_->values;
  return s.mute ? 0 : s.effectsVolume / 100.0;
}

// Both gains are pushed together because mute changes both.
void Main::applySoundSettings() {
  soundMixer().setGain(ts::SoundMixer::Kind::Music, musicGain());
  soundMixer().setGain(ts::SoundMixer::Kind::Effect, effectsGain());
}

// The dashboard is not laid out here: addStage reads its settings when it creates one, and
// applyDashboardSettings serves one already on the stage.
void Main::applySettings() {
  applySoundSettings();
  applyKeyBindings();
  showGhost(settings().ghost);
}

// The keyboard's table from the player's keys: the driving actions go to the
// keyboard's share of the controls (the map is held up while its key is
// down); pause Main acts on itself.
void Main::applyKeyBindings() {
  static const std::pair<const char*, ControlAction> DRIVING[] = {
      {"accelerate", ControlAction::Up}, {"reverse", ControlAction::Down},        {"left", ControlAction::Left},
      {"right", ControlAction::Right},   {"handbrake", ControlAction::HandBrake}, {"map", ControlAction::Map}};
  // The table is built from nothing and replaces the old one whole, so a key taken off an action
  // stops driving at once. An action may have several keys, each with its own entry; empty slots
  // are skipped.
  std::vector<KeyboardControls::KeyEntry> table;
  for (const auto& [action, control] : DRIVING)
    for (const std::string& key : settings().bindings[action])
      if (!key.empty()) table.push_back({key, control});
  keyboard.setKeyTable(std::move(table));
}

// The empty key is turned away first, because a binding may hold empty slots and the search would
// otherwise match one of them.
bool Main::isKeyFor(const std::string& action, const std::string& key) {
  if (key.empty()) return false;
  const auto& keys = settings().bindings[action];
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A running level's dashboard follows at once; its wheel's pivot is measured
// again where the wheel now stands.
void Main::applyDashboardSettings() {
  // With no dashboard on the stage there is nothing to do; the next one created picks up the
  // settings by itself.
  auto* dashboard = dynamic_cast<ScreenControl*>(child("ScreenControl"));
  if (!dashboard) return;
  layOutDashboard(*dashboard, dashboardLeftHanded(), dashboardScale());
  if (ts::Graphic* wheel = dashboard->child("RotaryDial")) {
    // The wheel's own origin in stage coordinates. It has to be taken after layOutDashboard, which
    // moves and scales the wheel; an earlier reading would leave steering measured around the old
    // place.
    const ts::Point pivot = wheel->localToGlobal(ts::Point{0, 0});
    dashboard->initx = pivot.x;
    dashboard->inity = pivot.y;
  }
}

// The one way in for the screen's buttons and the script command. An empty result means the change
// was taken; otherwise it is the reason for refusal, and nothing is applied, saved or redrawn.
std::string Main::changeSetting(const std::string& key, const std::string& value) {
  const std::string refused = settings().set(key, value);
  if (!refused.empty()) return refused;
  if (key == "musicVolume" || key == "effectsVolume" || key == "mute") applySoundSettings();
  if (key == "fullscreen") platform_.setFullscreen(settings().fullscreen);
  if (key == "dashboard" || key == "dashboardSize") applyDashboardSettings();
  // Matches by prefix, so a change to a single action's keys rebuilds the whole key table.
  if (key.rfind("bindings", 0) == 0) applyKeyBindings();
  if (key == "ghost") showGhost(settings().ghost);
  settings_->save();
  refreshSettingsScreen();
  refreshKeysScreen();
  return "";
}

std::string Main::scriptSettings(const std::vector<std::string>& args) {
  if (args.size() != 2) return "settings KEY VALUE";
  const std::string refused = changeSetting(args[0], args[1]);
  if (refused.empty()) return "";
  // A key refused for a binding (taken, the game's own) is the player's
  // mistake the screen answers, not a malformed line: the dump keeps the why.
  if (refused.find(" is already ") != std::string::npos || refused.find(" is the game's own") != std::string::npos) {
    keysMessage_ = refused;
    return "";
  }
  return "settings " + args[0] + ": " + refused;
}

nlohmann::json Main::dumpSettings() const {
  const Settings& s = settings_->values;
  nlohmann::json binds = nlohmann::json::object();
  for (const auto& [action, keys] : s.bindings) binds[action] = nlohmann::json(keys);
  const auto& w = settings_->lastWrite();
  // Stays null until a write has been tried, which tells "not yet saved" apart from a save that
  // failed.
  nlohmann::json lastWrite = nullptr;
  if (w.made) lastWrite = {{"ok", w.ok}, {"reason", w.reason}};
  // The key page is asked first because the settings screen stays open beneath it.
  const char* screen = keysScreen.get() ? "keys" : settingsScreen.get() ? "settings" : nullptr;
  return {{"musicVolume", s.musicVolume},
          {"effectsVolume", s.effectsVolume},
          {"mute", s.mute},
          {"bindings", std::move(binds)},
          {"dashboard", s.dashboard},
          {"dashboardSize", s.dashboardSize},
          {"fullscreen", s.fullscreen},
          {"ghost", s.ghost},
          {"language", ts::TextCatalog::shared().language()},
          {"languageChosen", s.language},
          {"file", settings_->where()},
          {"lastWrite", std::move(lastWrite)},
          {"damaged", settings_->damaged()},
          {"screen", screen ? nlohmann::json(screen) : nlohmann::json(nullptr)},
          {"waitingFor", waitingFor_.empty() ? nlohmann::json(nullptr) : nlohmann::json(waitingFor_)},
          {"message", keysMessage_}};
}

// ---- the settings screen ---------------------------------------------------------

void Main::showSettings() {
  if (settingsScreen.get()) return;
  settingsScreen.show(addStage("SettingsScreen"));
  ts::Graphic* screen = settingsScreen.get();
  // The button's name is copied for the handler, since "backBtn" removes the screen that owns it
  // while settingsClick is still running.
  for (const char* name : SETTINGS_BUTTONS)
    if (ts::Graphic* button = screen->child(name))
      settingsScreen.buttons.push_back(
          button->clicked.connect([this](ts::Graphic& clicked) { settingsClick(std::string(clicked.name)); }));
  for (const char* name : {"ghostLabel", "ghostBtn"})
    if (ts::Graphic* g = screen->child(name)) g->visible = ghostAvailable;
  refreshSettingsScreen();
  restoreModal();
  renderOneFrameAtOnce();
}

void Main::refreshSettingsScreen() {
  ts::Graphic* screen = settingsScreen.get();
  if (!screen) return;
  const Settings& s = settings();
  setField(screen, "musicValue", ts::TextCatalog::shared().format("settings.percent", {std::to_string(s.musicVolume)}));
  setField(screen, "effectsValue",
           ts::TextCatalog::shared().format("settings.percent", {std::to_string(s.effectsVolume)}));
  // The button shows whether sound is on, the reverse of the stored mute flag.
  setLabel(screen, "muteBtn", onOff(!s.mute));
  // Read from the platform, not from the setting, and settingsClick toggles from the same source,
  // so a click always reverses what the label shows.
  setLabel(screen, "fullscreenBtn", onOff(platform_.fullscreen()));
  setLabel(screen, "dashboardBtn", ts::tr(s.dashboard == "left" ? "settings.leftHanded" : "settings.rightHanded"));
  setLabel(screen, "sizeBtn", ts::tr("settings.size." + s.dashboardSize));
  setLabel(screen, "ghostBtn", onOff(s.ghost));
}

void Main::settingsClick(const std::string& name) {
  const Settings& s = settings();
  // Clamped at both ends, so a step past a limit stops on it, and returned as text because
  // changeSetting takes the same strings a script would give.
  auto volume = [](int v, int step) { return std::to_string(std::clamp(v + step, 0, Settings::MAX_VOLUME)); };
  if (name == "musicDown" || name == "musicUp") {
    changeSetting("musicVolume",
                  volume(s.musicVolume, name == "musicUp" ? Settings::VOLUME_STEP : -Settings::VOLUME_STEP));
  } else if (name == "effectsDown" || name == "effectsUp") {
    changeSetting("effectsVolume",
                  volume(s.effectsVolume, name == "effectsUp" ? Settings::VOLUME_STEP : -Settings::VOLUME_STEP));
  } else if (name == "muteBtn") {
    changeSetting("mute", s.mute ? "off" : "on");
  } else if (name == "fullscreenBtn") {
    changeSetting("fullscreen", platform_.fullscreen() ? "off" : "on");
  } else if (name == "dashboardBtn") {
    changeSetting("dashboard", s.dashboard == "left" ? "right" : "left");
  } else if (name == "sizeBtn") {
    std::size_t i = 0;
    while (i < 3 && s.dashboardSize != SIZES[i]) ++i;
    // Steps round the list: "small" (0) goes to 1, "large" (2) goes to 3 % 3 = 0. A size not in
    // the list leaves i at 3 and so gives 4 % 3 = 1, "normal".
    changeSetting("dashboardSize", SIZES[(i + 1) % 3]);
  } else if (name == "ghostBtn") {
    changeSetting("ghost", s.ghost ? "off" : "on");
  } else if (name == "keysBtn") {
    showKeySettings();
  } else if (name == "backBtn") {
    closeSettings();
  }
}

// Closes the key page too if it is open, and ends any wait for a key, so that a later key press is
// not taken as a binding.
void Main::closeSettings() {
  keyCaptureSub_.reset();
  waitingFor_.clear();
  for (ShownScreen* shown : {&keysScreen, &settingsScreen}) {
    // The pointer is fetched before leave() lets go of the handle, as it is still needed to take
    // the screen off the stage.
    ts::Graphic* screen = shown->get();
    shown->leave();
    if (screen) removeChild(*screen);
  }
  // Comes after both handles are released, since restoreModal picks its target from what they
  // still hold.
  restoreModal();
}

// Goes back one step at a time: from the key page to the settings screen, then from there out.
// False means neither was open and the caller may use the key press otherwise.
bool Main::settingsBack() {
  if (ts::Graphic* keys = keysScreen.get()) {
    keyCaptureSub_.reset();
    waitingFor_.clear();
    keysScreen.leave();
    removeChild(*keys);
    if (ts::Graphic* screen = settingsScreen.get()) screen->visible = true;
    restoreModal();
    return true;
  }
  if (!settingsScreen.get()) return false;
  closeSettings();
  return true;
}

// The input goes to the topmost of the exit prompt, the key page and the
// settings screen; with none of them, to everything.
void Main::restoreModal() {
  if (ts::Graphic* prompt = exitScreen.get())
    stage_.setModal(prompt);
  else if (ts::Graphic* keys = keysScreen.get())
    stage_.setModal(keys);
  else
    stage_.setModal(settingsScreen.get());
  stage_.focus = true;
}

// ---- the notice of a settings file that could not be used --------------------------

void Main::showSettingsNotice() {
  if (!settings_->damaged() || settingsNotice_.get()) return;
  std::unique_ptr<ts::Graphic> notice = ts::Graphic::create("SaveNotice");
  notice->name = "SettingsNotice";
  // The notice lets clicks through to whatever lies under it.
  notice->mouseEnabled = notice->mouseChildren = false;
  if (ts::Graphic* message = notice->child("message")) message->setText(ts::tr("notice.settingsDamaged"));
  notice->scaleX = notice->scaleY = rescaleRatio;
  ts::Graphic& shown = addChild(std::move(notice));
  // Measured after scaling and adding, in this object's coordinates, so the width is the one on
  // screen: 400 wide on a stage of 1000 gives x = 300.
  const ts::Rect b = shown.getBounds(this);
  shown.x = (STAGEWIDTHScale - b.width) / 2;
  shown.y = 8 * rescaleRatio;
  settingsNotice_.show(&shown);
  settingsNoticeFrames_ = 0;
  settingsNoticeSub_ = stage_.enterFrame.connect([this] {
    ts::Graphic* notice = settingsNotice_.get();
    // Returns for the first 239 frames; the 240th takes the notice down. If the notice is already
    // gone, the clean-up below runs at once.
    if (notice && ++settingsNoticeFrames_ < SETTINGS_NOTICE_FRAMES) return;
    if (notice) removeChild(*notice);
    settingsNotice_.leave();
    settingsNoticeSub_.reset();
  });
}
