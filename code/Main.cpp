#include "Main.h"

#include <box2d/box2d.h>

#include <cmath>

#include "../platform/Random.h"
#include "../widgets/BigAdContainerHolder.h"
#include "LevelRun.h"

const std::string Main::MORE_GAMES_ANDROID = TIGHTSPOT_MORE_GAMES_ANDROID;
const std::string Main::MORE_GAMES_IOS = TIGHTSPOT_MORE_GAMES_IOS;
const std::string Main::MORE_GAMES_DESKTOP = TIGHTSPOT_MORE_GAMES_DESKTOP;

double roundHalfUp(double x) {
  return std::floor(x + 0.5);
}

int Main::randomNumber(int low, int high) {
  return static_cast<int>(std::floor(ts::Random::next01() * (1 + high - low))) + low;
}

Main::Main(ts::Platform& platform, ts::Stage& stage) : platform_(platform), stage_(stage) {
  name = "Main";
  run = std::make_unique<LevelRun>(*this);
  // The preloader is the first thing shown; it begins once the screen has been
  // measured (resize). init runs once, at the first notice that Main is on the
  // display.
  initSub_ = addedToStage.connect([this] { init(); });
  // Until the exit prompt can open, the Back key does nothing at all.
  backGuardSub_ = stage_.keyDown.connect([](ts::KeyEvent& e) {
    if (e.key != "Back") return;
    e.preventDefault();
    e.stopImmediatePropagation();
  });
  platform_.keepAwake(true);
}

Main::~Main() {
  // A running level goes first (its bodies point at the car), then the screens
  // before the state they point into, and the promotion graphic Main put above
  // itself.
  resetLevel();
  endedRun_.reset();
  removeAllChilds(*this);
  if (bigAdContainer && bigAdContainer->parent()) bigAdContainer->parent()->removeChild(*bigAdContainer);
  bigAdContainer.reset();
}
