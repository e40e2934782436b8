#include "GameState.h"

#include <charconv>
#include <cmath>

int GameState::STAGEWIDTHScale = 700;
int GameState::STAGEHEIGHTScale = 525;
double GameState::rescaleRatio = 0;
double GameState::rescaleRatioH = 0;

int GameState::currentLevel = 1;
int GameState::bestTimes[GameState::totalLevels + 1] = {};
int GameState::stars[GameState::totalLevels + 1] = {};
bool GameState::ghostOn = true;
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
  for (int& t : bestTimes) t = 0;
  for (int& s : stars) s = 0;
  ghostOn = true;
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

namespace {

// Two digits at least.
char* writePadded(char* out, long long value) {
  if (value < 10) *out++ = '0';
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

char* GameState::writeRaceTime(char* out, double milliseconds) {
  const double s = std::floor(milliseconds / 1000);
  const double m = std::floor(s / 60);
  // Hundredths are cut, not rounded, so 999 ms never shows as "100".
  const double hundredths = std::floor((milliseconds - 1000 * s) / 10);
  out = writePadded(out, static_cast<long long>(m));
  *out++ = ':';
  out = writePadded(out, static_cast<long long>(s - 60 * m));
  *out++ = ':';
  return writePadded(out, static_cast<long long>(hundredths));
}

std::string GameState::raceTime(double milliseconds) {
  char text[RACE_TIME_CHARS];
  return std::string(text, writeRaceTime(text, milliseconds));
}
