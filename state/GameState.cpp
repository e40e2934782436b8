#include "GameState.h"

int GameState::STAGEWIDTHScale = 700;
int GameState::STAGEHEIGHTScale = 525;
double GameState::rescaleRatio = 0;
double GameState::rescaleRatioH = 0;

int GameState::currentLevel = 1;
int GameState::selectableLevel = 1;
int GameState::currentCar = 1;
int GameState::selectableCar = 1;
bool GameState::soundOn = true;
bool GameState::hitIsPlaying = false;
bool GameState::pauseGame = false;
bool GameState::exitScreenPop = false;
bool GameState::bigAdContainerOn = false;
bool GameState::isUp = false;
bool GameState::isDown = false;
bool GameState::spacePress = false;
bool GameState::directionPedal = true;
double GameState::steeringWheel = 0;
ts::Graphic* GameState::interfata = nullptr;
b2World* GameState::_world = nullptr;
std::vector<b2Body*> GameState::dinamicObjects;
ts::Graphic* GameState::bigAdContainer = nullptr;

void GameState::resetGameState() {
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
}
