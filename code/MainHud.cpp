// The HUD ("Interfata") and the level clock: life, level number and running
// time of the level, refreshed once per level update. The clock counts real
// milliseconds spent driving: frozen time is dropped by re-basing
// `initialTime` (level start, resuming from the pause).
#include <cmath>

#include "Car.h"
#include "Main.h"

void Main::updateInterface() {
  ts::Graphic* info = interfata ? interfata->child("topinfo") : nullptr;
  if (info) {
    // Below -0.5 the level is lost this very update; the last life shown stays.
    const double shownLife = roundHalfUp(Car::life);
    if (shownLife >= 0)
      if (ts::Graphic* life = info->child("life"))
        life->setText("Life: " + std::to_string(static_cast<long long>(shownLife)));
    if (ts::Graphic* level = info->child("level")) level->setText(std::to_string(currentLevel));
  }

  const std::int64_t now = platform_.millis();
  gameTime += static_cast<double>(now - initialTime);
  initialTime = now;
  if (info)
    if (ts::Graphic* time = info->child("time")) time->setText("Time: " + raceTime(gameTime));

  if (ts::Graphic* goal = interfata ? interfata->find("goalinfo/goal") : nullptr) {
    const int bays = currentLevel >= 1 && currentLevel <= totalLevels ? nrParcari[static_cast<std::size_t>(currentLevel)]
                                                                      : nrParcari[1];
    goal->setText(goalText(parkingNumber, bays));
  }

  // The praise rests, hidden, on the first frame of its animation.
  if (ts::Graphic* praise = interfata ? interfata->child("loctext") : nullptr)
    if (ts::Graphic* inside = praise->child("interior")) inside->visible = praise->currentFrame() != 1;
}

std::string Main::goalText(int stage, int bays) {
  if (stage > bays) return "Exit";
  return "Bay " + std::to_string(stage) + " of " + std::to_string(bays);
}
