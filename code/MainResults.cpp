// A level's end seen from Main: the tear-down, the result screen ("Win",
// "Congratulations" or "Lost"), and for a win the records and the save.
#include "../platform/TextCatalog.h"
#include "LevelRun.h"
#include "Main.h"

void Main::showResults() {
  resetLevel();
  // The instant replay leads back to "Win" as it was.
  if (instantReplay_) return endInstantReplay();
  const bool won = run->life > 0;
  // A playback (--replay) shows how its run ends and records nothing.
  const bool records = !playingBack();
  endRecording(won);
  endStars(won, records);
  playback_.reset();
  if (won) {
    const bool lastLevel = currentLevel == totalLevels;
    if (records && !lastLevel) recordWin();
    const bool beaten = records && recordBestTime(run->gameTime);
    if (records) keepGhost();
    lastResultBeaten_ = beaten;
    showWinScreen(lastLevel, run->gameTime, beaten);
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
