#pragma once
// The game-wide state: what the game's classes and the widgets share (the
// screen sizes, progress, sound flags, the freeze flags, the driver's
// controls) and the build settings. One instance per game: `Main` is one (it
// derives from GameState, so the fields are Main's own members, as
// `main.currentLevel`), and hands it by reference to what it makes: the car,
// the level's run, the camera, the promotion panel. A widget inside Main's
// screens finds it with `GameState::of(widget)`. Classes below `Main` include
// this header and never Main.h. A fresh object holds the values of a game
// that has just started.
//
// Everything here runs on the game's one thread. Pointers are non-owning.
#include <cstddef>
#include <string>

#include "../platform/GraphicRef.h"

struct GameState {
  // ---- screen sizes: measured once, at the first resize --------------------
  static constexpr int STAGEWIDTH = 700;   // design width
  static constexpr int STAGEHEIGHT = 525;  // design height
  int STAGEWIDTHScale = 700;               // real landscape width (W), screen pixels
  int STAGEHEIGHTScale = 525;              // real landscape height (H), screen pixels
  double rescaleRatio = 0;                 // W / 700; 0 until measured
  double rescaleRatioH = 0;                // H / 525; 0 until measured

  // ---- progress ---------------------------------------------------------------
  int currentLevel = 1, selectableLevel = 1, currentCar = 1, selectableCar = 1;
  static constexpr int totalLevels = 20;
  static constexpr int totalCars = 4;
  // The best finishing time of each level (entries 1 to 20), whole
  // milliseconds; 0: no time yet.
  int bestTimes[totalLevels + 1] = {};
  // The most stars ever earned in each level (entries 1 to 20), 0 to 3.
  int stars[totalLevels + 1] = {};
  // A translucent ghost of the level's best drive runs beside the car.
  bool ghostOn = true;

  // ---- sound ------------------------------------------------------------------
  bool soundOn = true;        // set at every start, never saved
  bool hitIsPlaying = false;  // the crash sound's latch

  // ---- freeze flags: while one is set the level stands still ------------------
  bool pauseGame = false, exitScreenPop = false, bigAdContainerOn = false;

  // ---- the driver's controls (keyboard, dashboard) ----------------------------
  bool isUp = false, isDown = false, spacePress = false;
  bool directionPedal = true;  // true: forward gear
  double steeringWheel = 0;    // radians, from the touch wheel

  // ---- the promotion graphic above Main, for the whole run (not owned)
  ts::GraphicRef bigAdContainer;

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

  // The game state of the game whose display tree holds `graphic`: the
  // nearest GameState among it and its parents; nullptr outside a game.
  static GameState* of(const ts::Graphic& graphic);

  GameState() = default;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;
  virtual ~GameState() = default;
};
