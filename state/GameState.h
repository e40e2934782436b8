#pragma once
// The game-wide state: the class-level variables that the game classes and the
// widgets share (the screen sizes, progress, sound flags, the freeze flags,
// the driver's controls, the running level's world) and the build settings.
// `Main` inherits it, so `Main::currentLevel` and `GameState::currentLevel`
// name the same variable; classes below `Main` (the car, the contact rules,
// the camera, the widgets) include this header and never Main.h.
//
// Everything here runs on the game's one thread. Pointers are non-owning.
#include <cstddef>
#include <string>
#include <vector>

namespace ts {
class Graphic;
}
class b2World;
class b2Body;

struct GameState {
  // ---- screen sizes: measured once, at the first resize --------------------
  static constexpr int STAGEWIDTH = 700;   // design width
  static constexpr int STAGEHEIGHT = 525;  // design height
  static int STAGEWIDTHScale;              // real landscape width (W), screen pixels
  static int STAGEHEIGHTScale;             // real landscape height (H), screen pixels
  static double rescaleRatio;              // W / 700; 0 until measured
  static double rescaleRatioH;             // H / 525; 0 until measured

  // ---- progress ---------------------------------------------------------------
  static int currentLevel, selectableLevel, currentCar, selectableCar;
  static constexpr int totalLevels = 20;
  static constexpr int totalCars = 4;
  // The best finishing time of each level (entries 1 to 20), whole
  // milliseconds; 0: no time yet.
  static int bestTimes[totalLevels + 1];
  // The most stars ever earned in each level (entries 1 to 20), 0 to 3.
  static int stars[totalLevels + 1];
  // A translucent ghost of the level's best drive runs beside the car.
  static bool ghostOn;

  // ---- sound ------------------------------------------------------------------
  static bool soundOn;       // set at every start, never saved
  static bool hitIsPlaying;  // the crash sound's latch

  // ---- freeze flags: while one is set the level stands still ------------------
  static bool pauseGame, exitScreenPop, bigAdContainerOn;

  // ---- the driver's controls (keyboard, dashboard) ----------------------------
  static bool isUp, isDown, spacePress;
  static bool directionPedal;   // true: forward gear
  static double steeringWheel;  // radians, from the touch wheel

  // ---- the running level ------------------------------------------------------
  static ts::Graphic* interfata;               // the HUD while a level runs
  static b2World* _world;                      // the level's world; owned by Main
  static std::vector<b2Body*> dinamicObjects;  // bodies whose graphics follow them
  static ts::Graphic* bigAdContainer;          // the promotion graphic above Main

  // ---- build settings -----------------------------------------------------------
  static inline const std::string ANDROID_DEVICE = "android";
  static inline const std::string iOS_DEVICE = "ios";
  static inline const std::string TYPE_DEVICE = ANDROID_DEVICE;
  static inline const std::string CATEGORY_0 = "strategy";
  static inline const std::string CATEGORY_1 = "hunting-shooting";
  static inline const std::string CATEGORY_2 = "car-bike";
  static inline const std::string CATEGORY_3 = "platformer";
  static inline const std::string TYPE_CATEGORY = CATEGORY_2;
  static inline const std::string gameName = "Tight Spot";
  static constexpr double world_scale = 30;  // level pixels per metre

  // "mm:ss:hh": minutes, seconds and hundredths (truncated) of a duration in
  // milliseconds: the level clock's form on the HUD, the result screens and
  // the level picker.
  static std::string raceTime(double milliseconds);
  // The same written at `out`, which has room for RACE_TIME_CHARS; returns
  // the end. Takes nothing from the heap (the HUD's clock, every frame).
  static constexpr std::size_t RACE_TIME_CHARS = 3 * 26;
  static char* writeRaceTime(char* out, double milliseconds);

  // Every variable above back to its value at program load.
  static void resetGameState();
};
