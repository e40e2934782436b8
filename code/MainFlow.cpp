// The way through the game: title, instructions, garage, level select, the
// level and its result screens. Every button of these screens goes to
// buttonClick, which acts on the clicked graphic's instance name; leaving a
// screen ends its button subscriptions.
#include "../widgets/containerNivele.h"
#include "Main.h"

namespace {

constexpr int RUNNING_FRAME_RATE = 30;

}  // namespace

void Main::ShownScreen::show(ts::Graphic* screen) {
  buttons.clear();
  graphic = screen;
}

void Main::ShownScreen::leave() {
  buttons.clear();
  graphic.reset();
}

void Main::showScreen(ShownScreen& screen, const char* className, std::initializer_list<const char*> buttons,
                      bool withBackground) {
  screen.show(addStage(className, withBackground));
  for (const char* name : buttons)
    if (ts::Graphic* button = screen.get()->child(name))
      screen.buttons.push_back(button->clicked.connect([this](ts::Graphic& clicked) { buttonClick(clicked); }));
}

void Main::showInstructions() {
  showScreen(instructionScreen, "Instructions", {"playInstr", "moreg"});
}

void Main::showGarage() {
  showScreen(garageScreen, "Garage", {"playGarage", "moreg"});
  answerLockedTaps(garageScreen);
}

void Main::showLevelSelect() {
  showScreen(selectLevelScreen, "SelectLevel", {"playLevel", "moreg"});
  // A level tile starts its level directly.
  if (auto* picker = dynamic_cast<containerNivele*>(selectLevelScreen.get()->child("containerNivele")))
    selectLevelScreen.buttons.push_back(picker->levelChosen.connect([this](int level) {
      selectLevelScreen.leave();
      playGame(level);
    }));
  answerLockedTaps(selectLevelScreen);
}

void Main::buttonClick(ts::Graphic& clicked) {
  // A copy: the button itself goes with its screen below.
  const std::string name = clicked.name;
  if (name == "playTitle") {
    titleScreen.leave();
    removeAllChilds(*this);
    showInstructions();
  } else if (name == "playInstr") {
    instructionScreen.leave();
    removeAllChilds(*this);
    showGarage();
  } else if (name == "playGarage") {
    garageScreen.leave();
    removeAllChilds(*this);
    Save();  // the chosen car
    showLevelSelect();
  } else if (name == "playLevel") {
    selectLevelScreen.leave();
    playGame(currentLevel);
  } else if (name == "restart") {
    lostScreen.leave();
    playGame(currentLevel);
  } else if (name == "nextLevel") {
    if (currentLevel < totalLevels) currentLevel += 1;
    winScreen.leave();
    Save();
    removeAllChilds(*this);
    if (goToGarage) {
      goToGarage = false;
      showGarage();
    } else {
      initiateGame(currentLevel);
    }
  } else if (name == "replayBtn") {
    // The won level once more, for a better time.
    winScreen.leave();
    Save();
    playGame(currentLevel);
  } else if (name == "menuBtn") {
    // From a result screen to the level select.
    const bool won = winScreen.get() || congraScreen.get();
    winScreen.leave();
    lostScreen.leave();
    congraScreen.leave();
    if (won) Save();
    removeAllChilds(*this);
    showLevelSelect();
  } else if (name == "playAgain") {
    congraScreen.leave();
    removeAllChilds(*this);
    showGarage();
  } else if (name == "watchBtn") {
    watchReplay();
  } else if (name == "moreg") {
    openMoreGames();
  } else if (name == "reset") {
    stage_.frameRate = RUNNING_FRAME_RATE;
    resetLevel();
    playMusic();
    initiateGame(currentLevel);
  } else if (name == "menub") {
    dropPlayback();  // a replay being watched ends here too
    closeSettings();
    stage_.frameRate = RUNNING_FRAME_RATE;
    pauseGame = false;
    PauseScreen.leave();
    playMusic();
    resetLevel();  // clears Main, the pause screen with it
    showGarage();
  } else if (name == "yesBtn") {
    exitScreen.leave();
    if (soundOn) {
      stopMusic();
      stopAllSounds();
    }
    platform_.exitApplication();
  } else if (name == "noBtn") {
    closeExitScreen();
  } else if (name == "settingsBtn") {
    showSettings();
  }
  // Other names do nothing.
}

const std::string& Main::moreGamesUrl() {
  if (!MORE_GAMES_DESKTOP.empty()) return MORE_GAMES_DESKTOP;
  return TYPE_DEVICE == ANDROID_DEVICE ? MORE_GAMES_ANDROID : MORE_GAMES_IOS;
}

void Main::openMoreGames() {
  const std::string& url = moreGamesUrl();
  // A store page is only ever opened over https.
  if (url.rfind("https://", 0) != 0) return;
  platform_.openUrl(url);
}
