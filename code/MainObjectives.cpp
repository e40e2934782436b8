// A level's objectives: park in bay 1, then in bay 2, then follow the arrows
// across the finish line. Which bay and arrows are shown, when the car counts
// as parked, the finish, and the end of the level with its result screen.
#include <box2d/box2d.h>

#include <cmath>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "Main.h"

// clang-format off
// Keys of the text catalog (assets/text/*.json).
const std::array<const char*, 22> Main::textArray = {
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

int baysOf(int level) {
  if (level < 1 || level > Main::totalLevels) return Main::nrParcari[1];
  return Main::nrParcari[static_cast<std::size_t>(level)];
}

void stopMoving(b2Body* body, bool spinToo) {
  if (!body) return;
  body->SetLinearVelocity(b2Vec2(0, 0));
  if (spinToo) body->SetAngularVelocity(0);
}

}  // namespace

Main::ParkingParts Main::parkingParts(int n) {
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

bool Main::checkParking(int n) {
  if (!parkingParts(n).parked()) return false;

  if (ts::Graphic* praise = interfata ? interfata->child("loctext") : nullptr) {
    praise->play();
    if (ts::Graphic* text = praise->find("interior/instructiuni"))
      text->setText(ts::tr(textArray[static_cast<std::size_t>(randomNumber(1, 21))]));
  }
  stopMoving(masina->bodyB, false);
  stopMoving(masina->rightWheel, true);
  stopMoving(masina->leftWheel, true);
  return true;
}

void Main::advanceStage() {
  parkingNumber += 1;
  resetKeys();
  changeVisibleThings(parkingNumber);
  if (parkingNumber > baysOf(currentLevel)) poateIesi = true;
}

bool Main::checkFinish() {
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
  showResults();
  armInterstitial();
  showInterstitial();
  return true;
}

// Whether the car's box (all of its art, its shadow too) overlaps the finish
// line's box on the screen.
bool Main::carOverlapsFinish(const ts::Graphic& line) {
  // While the level container and everything above it only move and stretch
  // (no turn, no mirror), boxes that overlap in the container's coordinates
  // overlap on the screen: both are compared there, the line's box kept.
  bool upright = playerCar->parent() == levelContainer;
  for (const ts::Graphic* g = levelContainer; g && upright; g = g->parent())
    upright = g->rotation() == 0 && g->scaleX > 0 && g->scaleY > 0;
  if (upright && (finishBoxOf_ != &line || finishBoxAlive_.expired())) {
    ts::Matrix toLevel = line.localMatrix();
    const ts::Graphic* up = line.parent();
    for (; up && up != levelContainer; up = up->parent()) toLevel = up->localMatrix() * toLevel;
    finishInLevel_ = up == levelContainer;
    if (finishInLevel_) finishBox_ = line.boundsThrough(toLevel);
    finishBoxOf_ = &line;
    finishBoxAlive_ = line.lifeToken();
  }
  if (!upright || !finishInLevel_) return playerCar->getBounds(nullptr).intersects(line.getBounds(nullptr));
  return playerCar->boundsThrough(playerCar->localMatrix()).intersects(finishBox_);
}

void Main::changeVisibleThings(int n) {
  if (!levelGraphics) return;
  for (int i = 1; i <= baysOf(currentLevel) + 1; ++i)
    for (const char* prefix : {"parcare", "sageti"})
      if (ts::Graphic* g = levelGraphics->child(numbered(prefix, i))) g->visible = false;
  for (const char* prefix : {"parcare", "sageti"})
    if (ts::Graphic* g = levelGraphics->child(numbered(prefix, n))) g->visible = true;
}

void Main::showResults() {
  resetLevel();
  // The instant replay leads back to "Win" as it was.
  if (instantReplay_) return endInstantReplay();
  const bool won = Car::life > 0;
  // A playback (--replay) shows how its run ends and records nothing.
  const bool records = !playingBack();
  endRecording(won);
  endStars(won, records);
  playback_.reset();
  if (won) {
    const bool lastLevel = currentLevel == totalLevels;
    if (records && !lastLevel) recordWin();
    const bool beaten = records && recordBestTime(gameTime);
    if (records) keepGhost();
    lastResultBeaten_ = beaten;
    showWinScreen(lastLevel, gameTime, beaten);
    if (records) Save();
  } else {
    showResultScreen(lostScreen, "Lost", {"restart", "menuBtn", "moreg"});
  }
  // From the level update, that update hides the banner again at its end.
  addAds();
}

// "Win" (or after the last level "Congratulations") for a drive of `time`
// milliseconds; `beaten`: it beat the level's earlier best.
void Main::showWinScreen(bool lastLevel, double time, bool beaten) {
  ShownScreen& screen = lastLevel ? congraScreen : winScreen;
  if (lastLevel)
    showResultScreen(congraScreen, "Congratulations", {"playAgain", "menuBtn", "moreg"});
  else
    showResultScreen(winScreen, "Win", {"nextLevel", "replayBtn", "watchBtn", "menuBtn", "moreg"});
  if (!screen.get()) return;
  ts::TextCatalog& texts = ts::TextCatalog::shared();
  if (ts::Graphic* shown = screen.get()->child("time")) shown->setText(texts.format("result.time", {raceTime(time)}));
  ts::Graphic* best = screen.get()->child("best");
  if (best && currentLevel >= 1 && currentLevel <= totalLevels)
    best->setText(texts.format("result.best", {raceTime(bestTimes[currentLevel])}));
  if (ts::Graphic* mark = screen.get()->child("newBest")) mark->visible = beaten;
  showStars(screen);
}
