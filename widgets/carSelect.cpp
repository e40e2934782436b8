#include "carSelect.h"

#include <cstdio>

#include "../state/GameState.h"

namespace {

std::string tileName(int i) {
  return "car" + std::to_string(i);
}

// One figure of a car under its tile, as the player reads it.
void setSpec(ts::Graphic& tile, const char* field, const char* format, double a, double b = 0) {
  ts::Graphic* text = tile.child(field);
  if (!text) return;
  char line[48];
  std::snprintf(line, sizeof line, format, a, b);
  text->setText(line);
}

}  // namespace

carSelect::carSelect(CarSpecsOf specsOf) : ts::Graphic("carSelect"), specsOf_(specsOf) {
  addedSub_ = addedToStage.connect([this] { init(); });
}

void registercarSelect(CarSpecsOf specsOf) {
  ts::Graphic::registerClass("carSelect", [specsOf] { return std::make_unique<carSelect>(specsOf); });
}

void carSelect::init() {
  addedSub_.reset();  // once, when first shown
  for (int i = 1; i <= GameState::totalCars; ++i) {
    ts::Graphic* tile = child(tileName(i));
    if (!tile) continue;
    tile->gotoAndStop(i);
    ts::Graphic* lock = tile->child("lacat");
    if (lock) lock->gotoAndStop(i);
    // What a bigger car means: its size, how fast it goes, how wide it turns.
    const CarSpecs specs = specsOf_ ? specsOf_(i) : CarSpecs{};
    if (specs.length > 0) {
      setSpec(*tile, "specSize", "%.1f x %.1f m", specs.length, specs.width);
      setSpec(*tile, "specSpeed", "Top speed %.0f km/h", specs.topSpeed);
      setSpec(*tile, "specTurn", "Turns in %.1f m", specs.turningCircle);
    }
    if (i > GameState::selectableCar) continue;  // locked: it keeps its lock and does nothing
    if (lock) lock->visible = false;
    tile->mouseChildren = false;  // a tap always names the tile
    tile->useHandCursor = true;
    tileSubs_.push_back(tile->clicked.connect([this](ts::Graphic& target) { buttonClick(target); }));
  }
  showSelection();
  tapSub_ = clicked.connect([this](ts::Graphic& target) { onTap(target); });
}

void carSelect::onTap(ts::Graphic& target) {
  for (ts::Graphic* g = &target; g && g != this; g = g->parent()) {
    if (g->parent() != this) continue;
    const std::string& n = g->name;
    if (n.size() != 4 || n.compare(0, 3, "car") != 0 || n[3] < '1' || n[3] > '9') return;
    const int car = n[3] - '0';
    if (car <= GameState::selectableCar || car > GameState::totalCars) return;
    shake_.start(*g);
    lockedTapped.emit(car);
    return;
  }
}

void carSelect::buttonClick(ts::Graphic& tile) {
  const std::string& n = tile.name;
  if (n.size() != 4 || n.compare(0, 3, "car") != 0 || n[3] < '1' || n[3] > '9') return;
  GameState::currentCar = n[3] - '0';
  showSelection();
}

void carSelect::showSelection() {
  for (int i = 1; i <= GameState::totalCars; ++i)
    if (ts::Graphic* tile = child(tileName(i)))
      if (ts::Graphic* select = tile->child("select")) select->visible = GameState::currentCar == i;
}
