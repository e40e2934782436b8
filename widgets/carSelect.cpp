#include "carSelect.h"

#include <cstdio>
#include <string>
#include <vector>

#include "../platform/TextCatalog.h"
#include "../state/GameState.h"

namespace {

std::string tileName(int i) {
  return "car" + std::to_string(i);
}

// A figure as the player's language writes it: `decimals` places, the
// catalog's decimal mark ("4.2", German "4,2").
std::string figure(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  const std::string& mark = ts::tr("number.decimalMark");
  if (const auto dot = out.find('.'); dot != std::string::npos && mark != "number.decimalMark")
    out.replace(dot, 1, mark);
  return out;
}

// One figure of a car under its tile, in the catalog's words ("Top speed {1} km/h").
void setSpec(ts::Graphic& tile, const char* field, const char* key, const std::vector<std::string>& figures) {
  if (ts::Graphic* text = tile.child(field)) text->setText(ts::TextCatalog::shared().format(key, figures));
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
  game_ = GameState::of(*this);
  const int selectable = game_ ? game_->selectableCar : 0;
  for (int i = 1; i <= GameState::totalCars; ++i) {
    ts::Graphic* tile = child(tileName(i));
    if (!tile) continue;
    tile->gotoAndStop(i);
    ts::Graphic* lock = tile->child("lacat");
    if (lock) lock->gotoAndStop(i);
    // What a bigger car means: its size, how fast it goes, how wide it turns.
    const CarSpecs specs = specsOf_ ? specsOf_(i) : CarSpecs{};
    if (specs.length > 0) {
      setSpec(*tile, "specSize", "garage.size", {figure(specs.length, 1), figure(specs.width, 1)});
      setSpec(*tile, "specSpeed", "garage.topSpeed", {figure(specs.topSpeed, 0)});
      setSpec(*tile, "specTurn", "garage.turns", {figure(specs.turningCircle, 1)});
    }
    if (i > selectable) continue;  // locked: it keeps its lock and does nothing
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
    if ((game_ && car <= game_->selectableCar) || car > GameState::totalCars) return;
    shake_.start(*g);
    lockedTapped.emit(car);
    return;
  }
}

void carSelect::buttonClick(ts::Graphic& tile) {
  const std::string& n = tile.name;
  if (!game_ || n.size() != 4 || n.compare(0, 3, "car") != 0 || n[3] < '1' || n[3] > '9') return;
  game_->currentCar = n[3] - '0';
  showSelection();
}

void carSelect::showSelection() {
  for (int i = 1; i <= GameState::totalCars; ++i)
    if (ts::Graphic* tile = child(tileName(i)))
      if (ts::Graphic* select = tile->child("select")) select->visible = game_ && game_->currentCar == i;
}
