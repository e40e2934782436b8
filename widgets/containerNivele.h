#pragma once
// containerNivele: the level select's strip of twenty tiles `level1`..
// `level20`, ten to a page, the pages PAGE_WIDTH design pixels apart. Locked
// levels show their lock `lacat`; the current level its highlight
// `selectedd`. The parent screen's `prevBtn` and `nextBtn`, and a horizontal
// swipe, page with a 0.5 s linear slide; tapping an unlocked tile makes that
// level the current one and reports it (levelChosen), upon which the game
// starts it at once.
//
// Life cycle: starts when first shown in a game's screen (GameState::of;
// outside a game it shows nothing chosen and nothing unlocked; it switches the touch input to
// gestures; the next level's dashboard switches it back) and ends its
// subscriptions when it leaves the stage.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "../platform/Tween.h"
#include "../state/GameState.h"
#include "TileShake.h"

class containerNivele : public ts::Graphic {
 public:
  static constexpr double PAGE_WIDTH = 627;  // design pixels between pages
  static constexpr double SLIDE_SECONDS = 0.5;

  containerNivele();

  void start();
  void modifyLevels();
  // A tap on an unlocked tile: its number (the digits after "level") becomes
  // currentLevel and that level starts.
  void buttonClicked(ts::Graphic& tile);
  // Pages forward (true) or back (false) when there is a page that way.
  void buttonClick(bool forward);
  // +1, a swipe to the right, pages back; -1 pages forward; 0 does nothing.
  void onSwipe(int offsetX);
  void buttonClickedPrev() { buttonClick(false); }
  void buttonClickedNext() { buttonClick(true); }
  void updateBtn();
  void showZone(int zone);
  void removeEvents();

  // A tile was tapped; the argument is its level. Handlers may remove the
  // picker's screen.
  ts::Signal<int> levelChosen;
  // A tap on a locked tile: it shakes, and its level is reported.
  ts::Signal<int> lockedTapped;

  int totalZone = 2;
  int currentZone = 1;

  nlohmann::json dump() const;

 private:
  Graphic* sibling(const char* name) const { return parent() ? parent()->child(name) : nullptr; }

  void onTap(ts::Graphic& target);
  GameState* game_ = nullptr;  // the game shown in
  TileShake shake_;
  ts::Subscription addedSub_, removedSub_, prevSub_, nextSub_, swipeSub_, tapSub_;
  std::vector<ts::Subscription> tileSubs_;
  ts::Tween slide_;
};

// Binds the class name "containerNivele" to this widget. Called once by Main.
void registercontainerNivele();
