/*
 * Paints the level tiles from the game's progress, pages between them and turns taps into signals.
 * The first showing runs start, which hands over to modifyLevels to fill the tiles, place the
 * strip and connect the handlers. Buttons and swipes meet in buttonClick, which changes
 * currentZone before showZone slides the strip there. A tap on an unlocked tile goes to
 * buttonClicked, one on a locked tile is answered by onTap, and removeEvents ends the paging when
 * the strip leaves the stage.
 */
#include "containerNivele.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "../platform/Stage.h"
#include "../platform/TextCatalog.h"
#include "../state/GameState.h"

namespace {

std::string tileName(int i) {
  return "level" + std::to_string(i);
}

}  // namespace

containerNivele::containerNivele() : ts::Graphic("containerNivele") {
  addedSub_ = addedToStage.connect([this] { start(); });
}

void registercontainerNivele() {
  ts::Graphic::registerClass("containerNivele", [] { return std::make_unique<containerNivele>(); });
}

void containerNivele::start() {
  addedSub_.reset();  // once, when first shown
  game_ = GameState::of(*this);
  if (ts::Stage* s = stage()) s->touchMode = ts::TouchMode::Gestures;
  totalZone = 2;
  currentZone = 1;
  modifyLevels();
}

void containerNivele::modifyLevels() {
  static const GameState unplayed;  // outside a game: nothing played, nothing chosen
  const GameState& game = game_ ? *game_ : unplayed;
  for (int i = 1; i <= GameState::totalLevels; ++i) {
    ts::Graphic* tile = child(tileName(i));
    if (!tile) continue;
    tile->gotoAndStop(i);
    if (ts::Graphic* lock = tile->child("lacat")) lock->gotoAndStop(i);
    // The level's best time, once it has one.
    if (ts::Graphic* best = tile->child("best"))
      best->setText(game.bestTimes[i] > 0 ? GameState::raceTime(game.bestTimes[i]) : "");
    // The most stars earned in it, under an unlocked tile.
    if (ts::Graphic* earned = tile->child("stars")) {
      // Frame 1 stands for no stars, so 2 stars show frame 3; the clamp keeps a stored value
      // outside 0 to 3 from choosing another frame.
      earned->gotoAndStop(1 + std::clamp(game.stars[i], 0, 3));
      earned->visible = i <= game.selectableLevel;
      earned->mouseEnabled = false;
    }
    if (ts::Graphic* selected = tile->child("selectedd")) {
      selected->mouseEnabled = false;
      selected->visible = game.currentLevel == i;
    }
  }
  for (int i = 1; i <= game.selectableLevel && i <= GameState::totalLevels; ++i) {
    ts::Graphic* tile = child(tileName(i));
    if (!tile) continue;
    if (ts::Graphic* lock = tile->child("lacat")) lock->visible = false;
    tile->mouseChildren = false;  // a tap always names the tile
    tile->useHandCursor = true;
    // tileSubs_ is added to and not cleared, so this method is meant to run once per picker, as
    // start does.
    tileSubs_.push_back(tile->clicked.connect([this](ts::Graphic& target) { buttonClicked(target); }));
  }
  if (ts::Graphic* total = sibling("starsTotal")) {
    // The same clamp as on the tiles, so the sum cannot pass the maximum printed beside it.
    int sum = 0;
    for (int i = 1; i <= GameState::totalLevels; ++i) sum += std::clamp(game.stars[i], 0, 3);
    total->setText(ts::TextCatalog::shared().format("stars.total",
                                                    {std::to_string(sum), std::to_string(3 * GameState::totalLevels)}));
  }
  // Opens on the page that holds the current level: level 10 gives zone 1 and x 0, level 14 gives
  // zone 2 and x -627.
  currentZone = game.currentLevel > 10 ? 2 : 1;
  slide_.stop();
  x = -PAGE_WIDTH * (currentZone - 1);
  updateBtn();
  if (ts::Graphic* prev = sibling("prevBtn"))
    prevSub_ = prev->clicked.connect([this](ts::Graphic&) { buttonClickedPrev(); });
  if (ts::Graphic* next = sibling("nextBtn"))
    nextSub_ = next->clicked.connect([this](ts::Graphic&) { buttonClickedNext(); });
  if (ts::Stage* s = stage()) swipeSub_ = s->swipe.connect([this](int dx, int) { onSwipe(dx); });
  removedSub_ = removedFromStage.connect([this] { removeEvents(); });
  tapSub_ = clicked.connect([this](ts::Graphic& target) { onTap(target); });
}

// Climbs from the graphic tapped to the strip's direct child, because a locked tile still lets its
// inner parts be the target. Unlocked tiles are turned away by the level <= selectable test, as
// buttonClicked deals with them.
void containerNivele::onTap(ts::Graphic& target) {
  for (ts::Graphic* g = &target; g && g != this; g = g->parent()) {
    if (g->parent() != this) continue;
    const std::string& n = g->name;
    if (n.size() < 6 || n.size() > 7 || n.compare(0, 5, "level") != 0) return;
    int level = 0;
    const char* end = n.data() + n.size();
    auto [p, ec] = std::from_chars(n.data() + 5, end, level);
    const int selectable = game_ ? game_->selectableLevel : 1;
    if (ec != std::errc{} || p != end || level <= selectable || level > GameState::totalLevels) return;
    shake_.start(*g);
    lockedTapped.emit(level);
    return;
  }
}

void containerNivele::buttonClicked(ts::Graphic& tile) {
  const std::string& n = tile.name;
  if (n.size() < 6 || n.size() > 7 || n.compare(0, 5, "level") != 0) return;
  int level = 0;
  const char* end = n.data() + n.size();
  auto [p, ec] = std::from_chars(n.data() + 5, end, level);
  // The digits must fill the rest of the name: "level12" gives 12, "level1x" leaves p short of
  // end. A minus sign parses too, so level < 1 stops "level-3".
  if (ec != std::errc{} || p != end || level < 1 || level > GameState::totalLevels) return;
  // Stored before the signal, so that handlers already find the new level in the game.
  if (game_) game_->currentLevel = level;
  levelChosen.emit(level);  // starts the level; this picker goes with its screen
}

void containerNivele::buttonClick(bool forward) {
  if (forward && currentZone < totalZone) {
    // The page number moves at once and not when the slide ends, so a second press during a slide
    // counts from the new page.
    currentZone += 1;
    showZone(currentZone);
  } else if (!forward && currentZone > 1) {
    currentZone -= 1;
    showZone(currentZone);
  }
  updateBtn();
}

void containerNivele::onSwipe(int offsetX) {
  if (offsetX == 1)
    buttonClick(false);
  else if (offsetX == -1)
    buttonClick(true);
}

void containerNivele::showZone(int zone) {
  ts::Stage* s = stage();
  if (!s) return;
  slide_ = ts::Tween(*s, *this, ts::TweenProperty::X, -PAGE_WIDTH * (zone - 1), SLIDE_SECONDS, ts::Easing::Linear);
}

void containerNivele::updateBtn() {
  ts::Graphic* prev = sibling("prevBtn");
  ts::Graphic* next = sibling("nextBtn");
  if (prev) prev->visible = currentZone > 1;
  if (next) next->visible = currentZone < totalZone;
}

// Lets go of the parent's buttons and the stage's swipe, and puts a shaking tile back in its
// place. The tiles' own subscriptions last until the picker is destroyed.
void containerNivele::removeEvents() {
  prevSub_.reset();
  nextSub_.reset();
  swipeSub_.reset();
  removedSub_.reset();
  tapSub_.reset();
  shake_.stop();
  slide_.stop();
}

// currentZone is the page aimed at and x where the strip is now, so the two can disagree while
// sliding is true.
nlohmann::json containerNivele::dump() const {
  return {{"currentZone", currentZone}, {"totalZone", totalZone}, {"x", x}, {"sliding", slide_.running()}};
}
