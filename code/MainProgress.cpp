// Progress: the level to play, the highest unlocked level, the chosen car and
// the highest unlocked car, plus the revision of the saved data; their
// defaults, the unlock rules of a win, and the saved form (each key a 4-byte
// big-endian signed integer in the application's key-value store).
#include <algorithm>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Main.h"

namespace {

constexpr std::size_t VALUE_BYTES = 4;

ts::Bytes toBytes(int value) {
  const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// The signed integer in the first four bytes.
int fromBytes(const ts::Bytes& bytes) {
  const std::uint32_t v = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                          (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  return static_cast<std::int32_t>(v);
}

struct SavedVariable {
  int* variable;
  int low, high;  // the values the game ever writes
};

}  // namespace

void Main::setProgressDefaults() {
  currentLevel = 1;
  selectableLevel = 1;
  currentCar = 1;
  selectableCar = 1;
  updateNr = 0;
  for (int& t : bestTimes) t = 0;
}

void Main::Save() {
  const int* values[] = {&currentLevel, &selectableLevel, &currentCar, &selectableCar, &updateNr};
  for (std::size_t i = 0; i < saveData.size(); ++i) store_->set(saveData[i], toBytes(*values[i]));
  ts::Bytes times;
  times.reserve(VALUE_BYTES * totalLevels);
  for (int level = 1; level <= totalLevels; ++level) {
    const ts::Bytes v = toBytes(bestTimes[level]);
    times.insert(times.end(), v.begin(), v.end());
  }
  store_->set(bestTimesKey, times);
  store_->commit();  // a failure is reported by the store; the game goes on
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
    const int value = fromBytes(*entry);
    if (value < variables[i].low || value > variables[i].high) {
      std::cerr << "tightspot: saved " << saveData[i] << " is out of range (" << value << "); it stays at "
                << *variables[i].variable << "\n";
      continue;
    }
    *variables[i].variable = value;
  }
  loadBestTimes();
}

// The best times: each entry range-checked on its own; an entry too short for
// all twenty is refused whole.
void Main::loadBestTimes() {
  std::optional<ts::Bytes> entry = store_->get(bestTimesKey);
  if (!entry) return;  // saved before there were best times: none yet
  if (entry->size() < VALUE_BYTES * totalLevels) {
    std::cerr << "tightspot: saved " << bestTimesKey << " is damaged (" << entry->size()
              << " bytes); no best times are kept\n";
    return;
  }
  for (int level = 1; level <= totalLevels; ++level) {
    const auto at = entry->begin() + static_cast<std::ptrdiff_t>(VALUE_BYTES * (level - 1));
    const int value = fromBytes(ts::Bytes(at, at + VALUE_BYTES));
    if (value < 0 || value > MAX_BEST_TIME) {
      std::cerr << "tightspot: saved best time of level " << level << " is out of range (" << value
                << "); it has no time yet\n";
      continue;
    }
    bestTimes[level] = value;
  }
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

void Main::startProgress() {
  setProgressDefaults();
  Load();
  // Saved data of the first release unlocked one level too few.
  if (selectableLevel == 10 && updateNr == 0) selectableLevel = 11;
  updateNr = 1;
  Save();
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

nlohmann::json Main::dumpProgress() const {
  return {{"currentLevel", currentLevel},
          {"selectableLevel", selectableLevel},
          {"currentCar", currentCar},
          {"selectableCar", selectableCar},
          {"updateNr", updateNr},
          {"goToGarage", goToGarage},
          {"carAvailability", carAvailability},
          {"bestTimes", std::vector<int>(bestTimes + 1, bestTimes + totalLevels + 1)},
          {"newBestTime", newBestTime}};
}
