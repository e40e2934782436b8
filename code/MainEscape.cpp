// Escape on the desktop: in a running level it pauses (and on the pause
// screen resumes); on the menus it goes back one screen where one is behind
// and opens the exit prompt on the title; over the exit prompt it means "no";
// over the settings it closes the page shown. The phone's Back key keeps its
// own rule (onBackBtn: the exit prompt over every screen).
#include "LevelRun.h"
#include "Main.h"

void Main::onEscape(ts::KeyEvent& key) {
  if (key.key != "Escape") return;
  key.stopImmediatePropagation();
  if (exitScreenPop) {
    closeExitScreen();
    return;
  }
  if (!waitingFor_.empty()) {
    // Waiting for a key: Escape gives up, the slot keeps its key.
    waitingFor_.clear();
    keyCaptureSub_.reset();
    refreshKeysScreen();
    return;
  }
  if (settingsBack()) return;
  if (run->running() || PauseScreen.get()) {
    PauseG();
    return;
  }
  if (titleScreen.get()) {
    ShowExitScreen();
  } else if (instructionScreen.get()) {
    instructionScreen.leave();
    backToTitle();
  } else if (garageScreen.get()) {
    garageScreen.leave();
    removeAllChilds(*this);
    showInstructions();
  } else if (selectLevelScreen.get()) {
    selectLevelScreen.leave();
    removeAllChilds(*this);
    showGarage();
  }
}
