// The way through a level's end: the buttons of the result screens, the HUD's
// restart, and the pause screen over a running level. Every button of these
// screens goes to buttonClick, which acts on the clicked graphic's instance
// name; leaving a screen ends its button subscriptions.
#include "Main.h"

namespace {

constexpr int RUNNING_FRAME_RATE = 30;

}  // namespace

void Main::ShownScreen::show(ts::Graphic* screen) {
  buttons.clear();
  graphic = screen;
  alive = screen ? screen->lifeToken() : std::weak_ptr<const int>{};
}

void Main::ShownScreen::leave() {
  buttons.clear();
  graphic = nullptr;
  alive.reset();
}

void Main::buttonClick(ts::Graphic& clicked) {
  // A copy: the button itself goes with its screen below.
  const std::string name = clicked.name;
  if (name == "restart") {
    lostScreen.leave();
    playGame(currentLevel);
  } else if (name == "nextLevel") {
    if (currentLevel < totalLevels) currentLevel += 1;
    winScreen.leave();
    Save();
    removeAllChilds(*this);
    // Until the garage is there, a newly unlocked car (goToGarage) is simply
    // the one the next level is driven with.
    goToGarage = false;
    initiateGame(currentLevel);
  } else if (name == "playAgain") {
    // Until the garage is there, the game starts over from level 1.
    congraScreen.leave();
    removeAllChilds(*this);
    currentLevel = 1;
    initiateGame(currentLevel);
  } else if (name == "reset") {
    stage_.frameRate = RUNNING_FRAME_RATE;
    resetLevel();
    // (The music starts again here once there is sound.)
    initiateGame(currentLevel);
  }
  // "moreg" opens the store page once the store links exist; other names do
  // nothing.
}

void Main::PauseG() {
  if (!pauseGame) {
    // (The banner and stopping the music come with the ads and the sound.)
    pauseGame = true;
    ts::Graphic* screen = addStage("PauseScreen");
    PauseScreen.show(screen);
    if (ts::Graphic* resume = screen->child("resumeb"))
      PauseScreen.buttons.push_back(resume->clicked.connect([this](ts::Graphic&) { PauseG(); }));
    // `menub` leads to the garage once the menus exist; until then it does nothing.
    stage_.requestRedraw();
    return;
  }
  stage_.frameRate = RUNNING_FRAME_RATE;
  pauseGame = false;
  if (ts::Graphic* screen = PauseScreen.get()) {
    PauseScreen.leave();
    removeChild(*screen);
  }
  if (adsExiste) adsExiste = false;  // (hiding the banner comes with the ads)
  initialTime = platform_.millis();  // the paused time does not count
}
