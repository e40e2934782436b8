// A level's objectives: park in bay 1, then in bay 2, then follow the arrows
// across the finish line. Which bay and arrows are shown, when the car counts
// as parked, the finish, and the end of the level with its result screen.
#include <box2d/box2d.h>

#include <cmath>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "LevelRun.h"
#include "Main.h"

// clang-format off
// Keys of the text catalog (assets/text/*.json).
const std::array<const char*, 22> LevelRun::textArray = {
    "",  // entries count from 1
    "praise.good",        "praise.excellent",   "praise.skills",      "praise.perfect",
    "praise.theBest",     "praise.reallyGood",  "praise.wellDone",    "praise.reallyGood",
    "praise.good",        "praise.best",        "praise.congratulations", "praise.wellParked",
    "praise.reallyGood",  "praise.good",        "praise.good",        "praise.reallyGood",
    "praise.good",        "praise.best",        "praise.wellParked",  "praise.congratulations",
    "praise.wellParked"};
// clang-format on

namespace {

std::string numbered(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

void stopMoving(b2Body* body, bool spinToo) {
  if (!body) return;
  body->SetLinearVelocity(b2Vec2(0, 0));
  if (spinToo) body->SetAngularVelocity(0);
}

}  // namespace

int LevelRun::baysOf(int level) {
  if (level < 1 || level > GameState::totalLevels) return nrParcari[1];
  return nrParcari[static_cast<std::size_t>(level)];
}

LevelRun::ParkingParts LevelRun::parkingParts(int n) {
  if (n != bayNumber_) {
    bay_.rename(numbered("parcare", n));
    bayNumber_ = n;
  }
  ParkingParts parts;
  ts::Graphic* bay = bay_.in(levelGraphics);
  if (!bay || !playerCar || !masina || !masina->bodyB) return parts;
  parts.bay = true;
  const b2Vec2 v = masina->bodyB->GetLinearVelocity();
  parts.still = std::abs(v.x) < PARKED_SPEED && std::abs(v.y) < PARKED_SPEED;
  parts.position = bay->x - BAY_TOLERANCE < playerCar->x && playerCar->x < bay->x + BAY_TOLERANCE &&
                   bay->y - BAY_TOLERANCE < playerCar->y && playerCar->y < bay->y + BAY_TOLERANCE;
  // The true angle between the two headings, whichever side of ±180° each lies.
  const double turn = std::abs(ts::normalizeDegrees(playerCar->rotation() - bay->rotation()));
  parts.heading = turn < HEADING_TOLERANCE;
  return parts;
}

bool LevelRun::checkParking(int n) {
  if (!parkingParts(n).parked()) return false;

  if (ts::Graphic* praise = interfata ? interfata->child("loctext") : nullptr) {
    praise->play();
    if (ts::Graphic* text = praise->find("interior/instructiuni"))
      text->setText(ts::tr(textArray[static_cast<std::size_t>(Main::randomNumber(1, 21))]));
  }
  stopMoving(masina->bodyB, false);
  stopMoving(masina->rightWheel, true);
  stopMoving(masina->leftWheel, true);
  return true;
}

void LevelRun::advanceStage() {
  parkingNumber += 1;
  main_.resetKeys();
  changeVisibleThings(parkingNumber);
  if (parkingNumber > baysOf(state_.currentLevel)) poateIesi = true;
}

bool LevelRun::checkFinish() {
  if (!poateIesi || !levelGraphics || !playerCar) return false;
  if (parkingNumber != arrowsNumber_) {
    arrows_.rename(numbered("sageti", parkingNumber));
    arrowsNumber_ = parkingNumber;
  }
  ts::Graphic* line = finishLine_.in(arrows_.in(levelGraphics));
  if (!line) return false;
  if (!carOverlapsFinish(*line)) return false;
  timeBeforEndScreen -= 1;
  if (timeBeforEndScreen != 0 || !canShowResults) return false;
  canShowResults = false;
  main_.endLevel();
  return true;
}

// Whether the car's box (all of its art, its shadow too) overlaps the finish
// line's box on the screen.
bool LevelRun::carOverlapsFinish(const ts::Graphic& line) {
  // While the level container and everything above it only move and stretch
  // (no turn, no mirror), boxes that overlap in the container's coordinates
  // overlap on the screen: both are compared there, the line's box kept.
  bool upright = playerCar->parent() == levelContainer;
  for (const ts::Graphic* g = levelContainer; g && upright; g = g->parent())
    upright = g->rotation() == 0 && g->scaleX > 0 && g->scaleY > 0;
  if (upright && finishBoxOf_.get() != &line) {
    ts::Matrix toLevel = line.localMatrix();
    const ts::Graphic* up = line.parent();
    for (; up && up != levelContainer; up = up->parent()) toLevel = up->localMatrix() * toLevel;
    finishInLevel_ = up == levelContainer;
    if (finishInLevel_) finishBox_ = line.boundsThrough(toLevel);
    finishBoxOf_ = const_cast<ts::Graphic*>(&line);
  }
  if (!upright || !finishInLevel_) return playerCar->getBounds(nullptr).intersects(line.getBounds(nullptr));
  return playerCar->boundsThrough(playerCar->localMatrix()).intersects(finishBox_);
}

void LevelRun::changeVisibleThings(int n) {
  if (!levelGraphics) return;
  for (int i = 1; i <= baysOf(state_.currentLevel) + 1; ++i)
    for (const char* prefix : {"parcare", "sageti"})
      if (ts::Graphic* g = levelGraphics->child(numbered(prefix, i))) g->visible = false;
  for (const char* prefix : {"parcare", "sageti"})
    if (ts::Graphic* g = levelGraphics->child(numbered(prefix, n))) g->visible = true;
}
