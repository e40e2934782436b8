// The level run's script commands: "car X Y DEG" sets the car down, "set NAME
// VALUE" sets a game-wide variable. Numbers and flags are read by the script
// runner's own parsers, so every command takes them by one rule.
#include <box2d/box2d.h>

#include <cmath>

#include "Car.h"
#include "LevelRun.h"
#include "Main.h"
#include "ScriptRunner.h"

namespace {

// Box2D measures angles in radians: 90 degrees becomes about 1.5708.
constexpr double DEGREES_TO_RADIANS = M_PI / 180.0;

}  // namespace

std::string Main::scriptCar(const std::vector<std::string>& a) {
  double x = 0, y = 0, deg = 0;
  if (a.size() != 3 || !parseScriptNumber(a[0], x) || !parseScriptNumber(a[1], y) || !parseScriptNumber(a[2], deg))
    return "car X Y DEG (level pixels, degrees clockwise; each within 1e6)";
  if (!run->masina) return "!car: no level is running";
  run->masina->place(b2Vec2(static_cast<float>(x / world_scale), static_cast<float>(y / world_scale)),
                     deg * DEGREES_TO_RADIANS);
  return "";
}

std::string Main::scriptSet(const std::vector<std::string>& a) {
  if (a.size() != 2) return "set NAME VALUE";
  const std::string& name = a[0];
  const std::string& text = a[1];
  struct Flag {
    const char* name;
    bool* value;
  };
  const Flag flags[] = {{"soundOn", &soundOn},
                        {"hitIsPlaying", &hitIsPlaying},
                        {"pauseGame", &pauseGame},
                        {"exitScreenPop", &exitScreenPop},
                        {"bigAdContainerOn", &bigAdContainerOn},
                        {"isUp", &isUp},
                        {"isDown", &isDown},
                        {"spacePress", &spacePress},
                        {"directionPedal", &directionPedal},
                        {"hit", &run->hit}};
  for (const Flag& f : flags) {
    if (name != f.name) continue;
    if (!parseScriptFlag(text, *f.value)) return "set " + name + " takes true or false";
    // A control is set as a key held (or let go) would set it: the level's
    // frame makes isUp, isDown and spacePress anew from the sources.
    const bool* v = f.value;
    if (v == &isUp) keyboard.hold(ControlAction::Up, isUp);
    if (v == &isDown) keyboard.hold(ControlAction::Down, isDown);
    if (v == &spacePress) keyboard.hold(ControlAction::HandBrake, spacePress);
    return "";
  }
  struct Whole {
    const char* name;
    int* value;
    int low, high;
  };
  const Whole wholes[] = {{"currentLevel", &currentLevel, 1, totalLevels},
                          {"selectableLevel", &selectableLevel, 1, totalLevels},
                          {"currentCar", &currentCar, 1, totalCars},
                          {"selectableCar", &selectableCar, 1, totalCars}};
  for (const Whole& w : wholes) {
    if (name != w.name) continue;
    double v = 0;
    if (!parseScriptNumber(text, v) || v != std::floor(v) || v < w.low || v > w.high)
      return "set " + name + " takes a whole number from " + std::to_string(w.low) + " to " + std::to_string(w.high);
    *w.value = static_cast<int>(v);
    return "";
  }
  double v = 0;
  if (name == "steeringWheel" || name == "life") {
    if (!parseScriptNumber(text, v)) return "set " + name + " takes a number";
    (name == "life" ? run->life : steeringWheel) = v;
    return "";
  }
  return "set: unknown variable '" + name + "'";
}
