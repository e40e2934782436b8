#pragma once
// carSelect: the garage's car picker. Four tiles `car1`..`car4`, each showing
// its car (frame i is car i) with a lock `lacat` over the cars not yet
// unlocked and a highlight `select` on the chosen one. Tapping an unlocked
// tile chooses that car (the game's `currentCar`); the choice is saved by the
// garage's play button, not here.
//
// Life cycle: init runs once, when the picker is first shown in a game's
// screen (GameState::of); the tiles' subscriptions are the picker's and end
// with it.
#include <vector>

#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "../state/CarFigures.h"
#include "../state/GameState.h"
#include "TileShake.h"

class carSelect : public ts::Graphic {
 public:
  // specsOf: the figures shown under each car's tile (none when nullptr).
  explicit carSelect(CarSpecsOf specsOf = nullptr);

  void init();
  // A tap on an unlocked tile: its number (the character after "car") becomes
  // currentCar, and only its highlight shows.
  void buttonClick(ts::Graphic& tile);
  // A tap on a locked tile: it shakes, and the car's number is reported.
  ts::Signal<int> lockedTapped;

 private:
  void showSelection();
  void onTap(ts::Graphic& target);
  TileShake shake_;
  ts::Subscription tapSub_;

  CarSpecsOf specsOf_;
  GameState* game_ = nullptr;  // the game shown in; none: no car may be chosen
  ts::Subscription addedSub_;
  std::vector<ts::Subscription> tileSubs_;
};

// Binds the class name "carSelect" to this widget, its figures from specsOf.
// Called once by registerWidgets.
void registercarSelect(CarSpecsOf specsOf);
