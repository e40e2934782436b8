#pragma once
// Main: the application object. It owns everything that outlives a screen: the
// game-wide state (class-level, static), the screen stack (its own children),
// and during a level the physics world, the level container, the car, the
// viewport, the HUD and the dashboard.
//
// The definition is split by concern:
//   Main.cpp          construction, start-up, class-level state
//   MainScreens.cpp   screen scaling and the screen factory
//   MainDump.cpp      the JSON state dump of scripted runs
// Later concerns (level run, objectives, HUD, progress, sound, ads) add their
// own MainXxx.cpp files.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "../platform/Graphic.h"
#include "../platform/Platform.h"
#include "../platform/Stage.h"

class b2World;
class b2Body;

class Main : public ts::Graphic {
 public:
  // `platform` and `stage` outlive Main. Main subscribes its start-up to being
  // added to the stage; the caller adds it and then reports the screen size.
  Main(ts::Platform& platform, ts::Stage& stage);
  ~Main() override;

  // ---- screen scaling and the screen factory -----------------------------
  static constexpr int STAGEWIDTH = 700;   // design width
  static constexpr int STAGEHEIGHT = 525;  // design height
  static int STAGEWIDTHScale;              // real landscape width (W)
  static int STAGEHEIGHTScale;             // real landscape height (H)
  static double rescaleRatio;              // W / 700
  static double rescaleRatioH;             // H / 525

  void init();
  void resize();
  // Creates the screen of the class, scales it by its rule, optionally puts the
  // menu background behind it, and adds it to Main. Returns the screen (owned
  // by Main's display list).
  ts::Graphic* addStage(const std::string& className, bool withBackground = false);
  static bool removeAllChilds(ts::Graphic& group);
  // Centres an already scaled graphic on the screen.
  static void Adjust(ts::Graphic& graphic);

  // ---- game-wide state ------------------------------------------------------
  static int currentLevel, selectableLevel, currentCar, selectableCar;
  static constexpr int totalLevels = 20;
  static constexpr int totalCars = 4;
  static bool soundOn, hitIsPlaying;
  static bool pauseGame, exitScreenPop, bigAdContainerOn;
  static bool isUp, isDown, spacePress, directionPedal;
  static double steeringWheel;  // radians, from the touch wheel
  static ts::Graphic* interfata;  // the HUD while a level runs; non-owning
  static b2World* _world;         // the running level's world; owned by Main's worldOwner
  static std::vector<b2Body*> dinamicObjects;  // bodies whose graphics follow them; non-owning
  static ts::Graphic* bigAdContainer;  // the promotion graphic; non-owning

  // Build settings.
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

  // A uniformly drawn whole number from low to high inclusive.
  static int randomNumber(int low = 1, int high = 21);

  // Puts every class-level variable back to its value at program load, so
  // each test starts from a known state.
  static void resetClassState();

  // ---- scripted runs --------------------------------------------------------
  // One JSON object describing the game's state (see docs/SCRIPTING.md).
  nlohmann::json dump() const;

  ts::Platform& platform() { return platform_; }
  ts::Stage& stageRef() { return stage_; }

  // Screens.
  ts::Graphic* titleScreen = nullptr;  // non-owning, valid while shown

 private:
  void startUp();
  void showTitle();

  ts::Platform& platform_;
  ts::Stage& stage_;
  ts::Subscription initSub_, resizeSub_;
  std::vector<ts::Subscription> titleSubs_;
};

// Rounding half up, floor(x + 0.5), also for negative values.
double roundHalfUp(double x);
