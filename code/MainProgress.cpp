// Progress: the level to play, the highest unlocked level, the chosen car and
// the highest unlocked car, plus the revision of the saved data; their
// defaults, the unlock rules of a win, and the saved form (each key a 4-byte
// big-endian signed integer in the application's key-value store).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "../platform/TextCatalog.h"
#include "Main.h"
#include "ProgressMerge.h"

namespace {

using progress_merge::VALUE_BYTES;
// Gap between the save notice and the bottom of the screen, design pixels.
constexpr double SAVE_NOTICE_MARGIN = 8;
// Frames the save notice stays on screen: 8 seconds.
constexpr int SAVE_NOTICE_FRAMES = 8 * 30;

ts::Bytes toBytes(int value) {
  const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// A store's text in the language shown.
std::string words(const ts::StoreText& text) {
  std::vector<std::string> args = text.args;
  for (const ts::StoreText& part : text.within) args.push_back(words(part));
  return ts::TextCatalog::shared().format(text.key, args);
}

struct SavedVariable {
  int* variable;
  int low, high;  // the values the game ever writes
};

// A value per level (entries 1 to `levels`), level 1 first, in the saved form.
ts::Bytes perLevelBytes(const int* values, int levels) {
  ts::Bytes out;
  out.reserve(VALUE_BYTES * static_cast<std::size_t>(levels));
  for (int level = 1; level <= levels; ++level) {
    const ts::Bytes v = toBytes(values[level]);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

// How a per-level key's damage is told on standard error.
struct PerLevelWords {
  const char* all;    // what is lost with an entry too short: "best times"
  const char* entry;  // one level's value: "best time"
  const char* verb;   // its verb: "is"
  const char* none;   // what the level has then: "no time yet"
};

// Reads a per-level key saved by perLevelBytes into `values`: each entry
// range-checked on its own (one out of range keeps its value); an entry too
// short for all the levels is refused whole.
void loadPerLevel(const std::optional<ts::Bytes>& entry, const char* key, int* values, int levels, int high,
                  const PerLevelWords& words) {
  if (!entry) return;  // saved before the key existed: none yet
  if (entry->size() < VALUE_BYTES * static_cast<std::size_t>(levels)) {
    std::cerr << "tightspot: saved " << key << " is damaged (" << entry->size() << " bytes); no " << words.all
              << " are kept\n";
    return;
  }
  for (int level = 1; level <= levels; ++level) {
    const int value = progress_merge::valueAt(*entry, VALUE_BYTES * static_cast<std::size_t>(level - 1));
    if (value < 0 || value > high) {
      std::cerr << "tightspot: saved " << words.entry << " of level " << level << " " << words.verb << " out of range ("
                << value << "); it has " << words.none << "\n";
      continue;
    }
    values[level] = value;
  }
}

}  // namespace

void Main::setProgressDefaults() {
  currentLevel = 1;
  selectableLevel = 1;
  currentCar = 1;
  selectableCar = 1;
  updateNr = 0;
  for (int& t : bestTimes) t = 0;
  for (int& s : stars) s = 0;
}

bool Main::Save() {
  if (!progressLoaded_) return false;
  const int* values[] = {&currentLevel, &selectableLevel, &currentCar, &selectableCar, &updateNr};
  for (std::size_t i = 0; i < saveData.size(); ++i) store_->set(saveData[i], toBytes(*values[i]));
  store_->set(bestTimesKey, perLevelBytes(bestTimes, totalLevels));
  store_->set(starsKey, perLevelBytes(stars, totalLevels));
  // A failure is reported by the store; the game goes on and tells the player.
  const bool ok = store_->commit();
  ts::StoreText why;
  if (!ok) why = store_->failureText();
  if (!ok && why.empty()) why = {"save.notWritten", {}, {}, "the saved progress cannot be written"};
  // The dump keeps the English; the player reads it in the language shown.
  lastSave_ = {true, ok, why.english};
  saveNoticeDue_ = !ok;
  // Told on the screen where it happens (a result screen the player may quit
  // from), and on the next one if this one goes before a frame.
  if (!ok) {
    noticeText_ = ts::TextCatalog::shared().format("notice.saveFailed", {words(why)});
    showSaveNotice();
  }
  // The commit joined what another copy of the game saved meanwhile: take up
  // what it earned (the chosen car and level stay ours).
  if (ok) Load();
  return ok;
}

void Main::Load() {
  const SavedVariable variables[] = {{&currentLevel, 1, totalLevels},
                                     {&selectableLevel, 1, totalLevels},
                                     {&currentCar, 1, totalCars},
                                     {&selectableCar, 1, totalCars},
                                     {&updateNr, INT32_MIN, INT32_MAX}};
  for (std::size_t i = 0; i < saveData.size(); ++i) {
    std::optional<ts::Bytes> entry = store_->get(saveData[i]);
    if (!entry) continue;
    if (entry->size() < VALUE_BYTES) {
      std::cerr << "tightspot: saved " << saveData[i] << " is damaged (" << entry->size() << " bytes); it stays at "
                << *variables[i].variable << "\n";
      continue;
    }
    const int value = progress_merge::valueAt(*entry, 0);
    if (value < variables[i].low || value > variables[i].high) {
      std::cerr << "tightspot: saved " << saveData[i] << " is out of range (" << value << "); it stays at "
                << *variables[i].variable << "\n";
      continue;
    }
    *variables[i].variable = value;
  }
  loadBestTimes();
  loadStars();
}

// The best times and the stars: each entry range-checked on its own; an
// entry too short for all twenty is refused whole.
void Main::loadBestTimes() {
  loadPerLevel(store_->get(bestTimesKey), bestTimesKey, bestTimes, totalLevels, MAX_BEST_TIME,
               {"best times", "best time", "is", "no time yet"});
}

void Main::loadStars() {
  loadPerLevel(store_->get(starsKey), starsKey, stars, totalLevels, stars::MAX, {"stars", "stars", "are", "none yet"});
}

void Main::recordStars(const stars::Earned& earned) {
  starsNow = earned.count();
  if (currentLevel < 1 || currentLevel > totalLevels) return;
  stars[currentLevel] = std::max(stars[currentLevel], starsNow);
}

int Main::starsTotal() const {
  int total = 0;
  for (int level = 1; level <= totalLevels; ++level) total += stars[level];
  return total;
}

bool Main::recordBestTime(double milliseconds) {
  newBestTime = false;
  if (currentLevel < 1 || currentLevel > totalLevels) return false;
  const int time = static_cast<int>(std::clamp(std::floor(milliseconds), 1.0, double{MAX_BEST_TIME}));
  int& best = bestTimes[currentLevel];
  if (best != 0 && time >= best) return false;
  newBestTime = best != 0;
  best = time;
  return newBestTime;
}

// What play can leave behind: the chosen car and level are unlocked ones,
// and no car is unlocked before its first level is. (A car may lag behind its
// level: the migration unlocks level 11 without car 4.) A value that breaks
// these falls back to its default, as a damaged entry does.
void Main::checkLoadedProgress() {
  auto fallBack = [](const char* key, int& variable, const std::string& why) {
    std::cerr << "tightspot: saved " << key << " (" << variable << ") " << why << "; it falls back to 1\n";
    variable = 1;
  };
  int carsUnlocked = 0;
  for (int first : carAvailability)
    if (first <= selectableLevel) ++carsUnlocked;
  if (selectableCar > carsUnlocked)
    fallBack("selectableCar", selectableCar,
             "is more than the " + std::to_string(carsUnlocked) + " cars of the unlocked levels");
  if (currentCar > selectableCar) fallBack("currentCar", currentCar, "is not unlocked");
  if (currentLevel > selectableLevel) fallBack("currentLevel", currentLevel, "is not unlocked");
}

void Main::startProgress() {
  store_->setMergeRule(progress_merge::join);
  setProgressDefaults();
  Load();
  progressLoaded_ = true;
  // Saved data of the first release unlocked one level too few.
  if (selectableLevel == 10 && updateNr == 0) selectableLevel = 11;
  checkLoadedProgress();
  updateNr = 1;
  Save();
  // A damaged save was set aside: the player hears of it as of a failed save.
  if (const ts::StoreText notice = store_->openingNoticeText(); !saveNoticeDue_ && !notice.empty()) {
    noticeText_ = words(notice);
    saveNoticeDue_ = true;
    showSaveNotice();
  }
}

void Main::recordWin() {
  if (selectableLevel < totalLevels && selectableLevel == currentLevel) selectableLevel += 1;
  if (selectableCar >= 0 && selectableCar < totalCars &&
      currentLevel + 1 == carAvailability[static_cast<std::size_t>(selectableCar)]) {
    selectableCar += 1;
    currentCar = selectableCar;
    goToGarage = true;
  }
}

void Main::showSaveNotice() {
  if (ts::Graphic* shown = saveNotice.get()) {
    if (ts::Graphic* message = shown->child("message")) message->setText(noticeText_);
    // Above whatever was added after it.
    if (childIndex(*shown) + 1 < static_cast<int>(numChildren())) addChild(removeChild(*shown));
    placeSaveNotice(*shown);
    return;
  }
  if (!saveNoticeDue_) return;
  // Due until it has been on screen for a frame: a screen replaced before
  // any frame (the title under --level) passes it on to the next one. Shown
  // for a few seconds at most, or until its screen goes.
  saveNoticeFrames_ = 0;
  saveNoticeFrame_ = stage_.enterFrame.connect([this] {
    ts::Graphic* shown = saveNotice.get();
    if (shown) saveNoticeDue_ = false;
    if (shown && ++saveNoticeFrames_ < SAVE_NOTICE_FRAMES) return;
    if (saveNoticeDue_) return;
    if (shown) removeChild(*shown);
    saveNotice.leave();
    saveNoticeFrame_.reset();
  });
  std::unique_ptr<ts::Graphic> notice = ts::Graphic::create("SaveNotice");
  notice->name = "SaveNotice";
  // Read, not touched: clicks go to the screen below.
  notice->mouseEnabled = notice->mouseChildren = false;
  if (ts::Graphic* message = notice->child("message")) message->setText(noticeText_);
  notice->scaleX = notice->scaleY = rescaleRatio;
  ts::Graphic& shown = addChild(std::move(notice));
  placeSaveNotice(shown);
  saveNotice.show(&shown);
}

// Centred at the bottom of a menu; in a level, where the dashboard takes the
// bottom, just below the HUD.
void Main::placeSaveNotice(ts::Graphic& notice) {
  const ts::Rect b = notice.getBounds(this);
  const double margin = SAVE_NOTICE_MARGIN * rescaleRatio;
  notice.x = (STAGEWIDTHScale - b.width) / 2;
  if (const ts::Graphic* hud = child("Interfata"))
    notice.y = hud->getBounds(this).bottom() + margin;
  else
    notice.y = STAGEHEIGHTScale - b.height - margin;
}

nlohmann::json Main::dumpProgress() const {
  nlohmann::json lastSave = nullptr;
  if (lastSave_.made) lastSave = {{"ok", lastSave_.ok}, {"reason", lastSave_.reason}};
  return {{"currentLevel", currentLevel},
          {"selectableLevel", selectableLevel},
          {"currentCar", currentCar},
          {"selectableCar", selectableCar},
          {"updateNr", updateNr},
          {"goToGarage", goToGarage},
          {"carAvailability", carAvailability},
          {"bestTimes", std::vector<int>(bestTimes + 1, bestTimes + totalLevels + 1)},
          {"newBestTime", newBestTime},
          {"stars", std::vector<int>(stars + 1, stars + totalLevels + 1)},
          {"lastSave", lastSave}};
}
