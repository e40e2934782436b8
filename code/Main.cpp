#include "Main.h"

#include <cmath>

#include <box2d/box2d.h>

#include "../platform/Random.h"
#include "Car.h"
#include "DebugDraw.h"
#include "LevelStore.h"
#include "custom_contact_listener.h"
#include "../widgets/ScreenControl.h"
#include "../widgets/carSelect.h"
#include "../widgets/containerNivele.h"
#include "../widgets/preloaderScreen.h"

int Main::STAGEWIDTHScale = 700;
int Main::STAGEHEIGHTScale = 525;
double Main::rescaleRatio = 0;
double Main::rescaleRatioH = 0;

int Main::currentLevel = 1;
int Main::selectableLevel = 1;
int Main::currentCar = 1;
int Main::selectableCar = 1;
bool Main::soundOn = true;
bool Main::hitIsPlaying = false;
bool Main::pauseGame = false;
bool Main::exitScreenPop = false;
bool Main::bigAdContainerOn = false;
bool Main::isUp = false;
bool Main::isDown = false;
bool Main::spacePress = false;
bool Main::directionPedal = true;
double Main::steeringWheel = 0;
ts::Graphic* Main::interfata = nullptr;
b2World* Main::_world = nullptr;
std::vector<b2Body*> Main::dinamicObjects;
ts::Graphic* Main::bigAdContainer = nullptr;

const std::string Main::MORE_GAMES_ANDROID = TIGHTSPOT_MORE_GAMES_ANDROID;
const std::string Main::MORE_GAMES_IOS = TIGHTSPOT_MORE_GAMES_IOS;

double roundHalfUp(double x) { return std::floor(x + 0.5); }

int Main::randomNumber(int low, int high) {
  return static_cast<int>(std::floor(ts::Random::next01() * (1 + high - low))) + low;
}

void Main::resetClassState() {
  STAGEWIDTHScale = 700;
  STAGEHEIGHTScale = 525;
  rescaleRatio = 0;
  rescaleRatioH = 0;
  currentLevel = selectableLevel = currentCar = selectableCar = 1;
  soundOn = true;
  hitIsPlaying = false;
  pauseGame = exitScreenPop = bigAdContainerOn = false;
  isUp = isDown = spacePress = false;
  directionPedal = true;
  steeringWheel = 0;
  interfata = nullptr;
  _world = nullptr;
  dinamicObjects.clear();
  bigAdContainer = nullptr;
  Car::resetClassState();
  custom_contact_listener::resetClassState();
  LevelStore::resetClassState();
}

Main::Main(ts::Platform& platform, ts::Stage& stage) : platform_(platform), stage_(stage) {
  name = "Main";
  contact_listener = std::make_unique<custom_contact_listener>();
  registerScreenControl();
  registercarSelect();
  registercontainerNivele();
  registerpreloaderScreen();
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
  removeAllChilds(*this);
  if (!bigAdAlive_.expired() && bigAdContainer->parent()) bigAdContainer->parent()->removeChild(*bigAdContainer);
  bigAdContainer = nullptr;
}
