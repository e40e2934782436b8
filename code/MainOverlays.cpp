// What stands over a screen or a running level: the pause screen, the exit
// prompt (opened by the Back key on every screen from the title on), and the
// app going to the background and coming back.
#include "../widgets/BigAdContainerHolder.h"
#include "LevelRun.h"
#include "Main.h"

namespace {

constexpr int RUNNING_FRAME_RATE = 30;

}  // namespace

void Main::PauseG() {
  if (!pauseGame) {
    addAds();
    pauseGame = true;
    ts::Graphic* screen = addStage("PauseScreen");
    PauseScreen.show(screen);
    if (ts::Graphic* resume = screen->child("resumeb"))
      PauseScreen.buttons.push_back(resume->clicked.connect([this](ts::Graphic&) { PauseG(); }));
    // The ghost of the best drive, on or off.
    if (ts::Graphic* ghost = screen->child("ghostBtn"))
      PauseScreen.buttons.push_back(ghost->clicked.connect([this](ts::Graphic&) { showGhost(!ghostOn); }));
    showGhost(ghostOn);
    if (ts::Graphic* menu = screen->child("menub"))
      PauseScreen.buttons.push_back(menu->clicked.connect([this](ts::Graphic& clicked) { buttonClick(clicked); }));
    if (ts::Graphic* gear = screen->child("settingsBtn"))
      PauseScreen.buttons.push_back(gear->clicked.connect([this](ts::Graphic&) { showSettings(); }));
    if (soundOn) {
      stopMusic();
      stopAllSounds();
    }
    renderOneFrameAtOnce();
    return;
  }
  stage_.frameRate = RUNNING_FRAME_RATE;
  pauseGame = false;
  closeSettings();  // the settings opened from the pause screen go with it
  if (ts::Graphic* screen = PauseScreen.get()) {
    PauseScreen.leave();
    removeChild(*screen);
  }
  if (adsExiste) {
    adsExiste = false;
    hideBanner();
  }
  run->initialTime = platform_.millis();  // the paused time does not count
  playMusic();
}

void Main::onBackBtn(ts::KeyEvent& key) {
  if (key.key != "Back") return;
  key.preventDefault();
  key.stopImmediatePropagation();
  // Back ends an instant replay (not while the pause screen is over it).
  if (instantReplay_ && !pauseGame && !exitScreenPop) return endInstantReplay();
  ShowExitScreen();
}

void Main::ShowExitScreen() {
  if (exitScreenPop) return;
  // The open promotion panel stands above Main, and the prompt is modal:
  // the panel closes first so that the prompt is seen and can be touched
  // (and, the prompt open, it does not open again).
  if (bigAdContainerOn && bigAdContainer)
    if (auto* panel = dynamic_cast<BigAdContainerHolder*>(bigAdContainer->child("container"))) panel->Close();
  if (adServiceWorks() && !adsExiste) showBanner();  // adsExiste stays as it is
  exitScreenPop = true;
  showScreen(exitScreen, "ExitPopup", {"yesBtn", "noBtn"}, false);
  // Nothing beneath the prompt acts while it is open.
  stage_.setModal(exitScreen.get());
  stage_.focus = true;
  renderOneFrameAtOnce();
}

// noBtn: the prompt goes and whatever it covered goes on.
void Main::closeExitScreen() {
  if (!adsExiste) hideBanner();
  stage_.frameRate = RUNNING_FRAME_RATE;
  exitScreenPop = false;
  run->initialTime = platform_.millis();  // the time the prompt was open does not count
  ts::Graphic* screen = exitScreen.get();
  exitScreen.leave();
  restoreModal();  // the settings beneath, if open, take the input again
  if (screen) removeChild(*screen);
  stage_.focus = true;
}

void Main::onDeactivate() {
  if (!stageFocus || pauseGame) return;
  stageFocus = false;
  pauseGame = true;
  if (soundOn) {
    stopMusic();
    stopAllSounds();
  }
  stage_.frameRate = 0;
  renderOneFrameAtOnce();
}

void Main::onActivate() {
  if (stageFocus || !pauseGame) return;
  stage_.frameRate = RUNNING_FRAME_RATE;
  stageFocus = true;
  stage_.focus = true;
  pauseGame = false;
  run->initialTime = platform_.millis();  // the time away does not count
  playMusic();
}
