#pragma once
// LevelRun: one played level, from the moment Main builds it to its
// tear-down, and the frame that drives it. It holds the level's world, car,
// contact rules, camera, HUD references and the per-level fields, and runs
// the level's steps: the objectives (LevelObjectives.cpp), the HUD and clock
// (LevelHud.cpp), crash feedback (LevelFeedback.cpp), the camera
// (LevelCamera.cpp), the parking guide and the map (LevelGuide.cpp).
//
// Main makes a new run for every level it starts (initiateGame) and keeps it
// after the tear-down, so the result screens still read what the drive ended
// with (`gameTime`, `life`); before the first level Main holds an empty run.
// What is not the level's the run asks of Main: the merged controls, the
// sounds, the replay and the ghost, the end of the level (results, ads) and
// the screens.
//
// Everything here runs on the game's one thread. Graphic pointers are
// non-owning (the level's graphics live in Main's display list).
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "../platform/ChildRef.h"
#include "../platform/Graphic.h"
#include "../platform/GraphicRef.h"
#include "../platform/Signal.h"
#include "../state/GameState.h"
#include "Viewport.h"

class b2World;
class b2Body;
class Car;
class Main;
class custom_contact_listener;
class DebugDraw;
struct ViewportScroll;

class LevelRun {
 public:
  explicit LevelRun(Main& main);
  ~LevelRun();
  LevelRun(const LevelRun&) = delete;
  LevelRun& operator=(const LevelRun&) = delete;

  // ==== life-cycle (LevelRun.cpp) =============================================
  // Builds level `level` (its art; the walls and the car are currentLevel's
  // and currentCar's) into Main, which has no children, and starts it: from
  // then on Update runs once every frame tick.
  void build(int level);
  void initiateEveryTime();
  // The level's frame, in this order: the controls (the dashboard's step,
  // then the sources merged), the freeze test, the drive step, the HUD and
  // clock, the objectives, the camera, the world step, the poses.
  void Update();
  // Tears the level down: the car's drive, the frame, Main's children, the
  // bodies, the world. Afterwards nothing of the level's frame runs again,
  // not even later in the same tick, and `hit` is clear; what the result
  // screens read keeps its value.
  void tearDown();
  // Between build and tearDown.
  bool running() const { return updateSub_.active(); }
  // Builds the walls of currentLevel into `world`.
  void constructLevel(b2World* world);
  // One box: centre (x, y) and half-extents in metres, angle in radians; static,
  // dynamic when `name` is "d". Returns the body (owned by the world).
  static b2Body* draw_box(b2World* world, double x, double y, double width, double height, double angle,
                          const std::string& name);
  // Number of bodies in the level's world (0 without one).
  std::size_t bodyCount() const;

  // ---- the level's world and pieces
  b2World* _world = nullptr;              // owned here while the level runs
  std::vector<b2Body*> dinamicObjects;    // bodies whose graphics follow them
  ts::Graphic* levelContainer = nullptr;  // in Main's display list while the level runs
  ts::Graphic* levelGraphics = nullptr;   // the level art "graphics", in the container
  ts::Graphic* playerCar = nullptr;       // the hull graphic, in the container
  ts::Graphic* interfata = nullptr;       // the HUD
  std::unique_ptr<Car> masina;            // the car of the level
  std::unique_ptr<custom_contact_listener> contact_listener;

  // The car's life: 90 before any level, 40 at the level's start, lowered by
  // the contact rules; the crash flag: the hull touches a wall.
  double life = 90;
  bool hit = false;

  // Per level, set afresh by initiateEveryTime.
  bool poateIesi = false;  // all bays done: the car may leave
  int parkingNumber = 1;   // the active stage
  int timeBeforEndScreen = 1;
  double gameTime = 0;           // milliseconds driven in this level
  std::int64_t initialTime = 0;  // clock reading at the last clock update, milliseconds
  bool canShowResults = false;   // one-shot latch: the level may still end

  // ==== objectives: park in bay 1, bay 2, then cross the finish line =========
  // (LevelObjectives.cpp)
  static constexpr std::array<int, GameState::totalLevels + 1> nrParcari = {
      0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};  // bays by level
  // The praise shown at a bay, entries 1 to 21 (entry 0 unused).
  static const std::array<const char*, 22> textArray;
  // The parking rule's three parts for bay n as they stand now: the car's
  // origin within BAY_TOLERANCE pixels of the bay's on each axis, its heading
  // within HEADING_TOLERANCE degrees of the bay's, and the hull slower than
  // PARKED_SPEED on each axis. The one rule the objectives and the parking
  // guide read.
  struct ParkingParts {
    bool bay = false;  // the level has bay n and a car
    bool position = false, heading = false, still = false;
    bool parked() const { return bay && position && heading && still; }
  };
  static constexpr double PARKED_SPEED = 0.1;     // metres per second, on each axis
  static constexpr double BAY_TOLERANCE = 10;     // level pixels, on each axis
  static constexpr double HEADING_TOLERANCE = 5;  // degrees
  ParkingParts parkingParts(int n);
  // True when the car is parked in bay n (parkingParts); then starts the
  // praise and stops the hull and the front wheels.
  bool checkParking(int n);
  void advanceStage();  // after checkParking(parkingNumber) succeeded
  bool checkFinish();   // true when it ended the level (the results shown)
  void changeVisibleThings(int n);
  // Bays of the level (the number of stages before the finish).
  static int baysOf(int level);

  // ==== HUD and level clock (LevelHud.cpp) ====================================
  // Refreshes life, level and time, and adds the milliseconds since the last
  // call (or re-basing) to gameTime.
  void updateInterface();
  // The HUD's next goal: "Bay 1 of 2", "Bay 2 of 2", then "Exit".
  static std::string goalText(int stage, int bays);
  // What the HUD last wrote into a field that follows a number (life, level,
  // goal), so that an unchanged number is not written out again.
  struct HudShown {
    ts::GraphicRef field;
    std::uint64_t version = 0;
    long long value = 0;
  };

  // ==== crash feedback (LevelFeedback.cpp) ====================================
  // After a hit that costs life the life figure flashes and the level's
  // drawing shakes by a few pixels, both for CRASH_FEEDBACK_MS. The shake is
  // put on the level container after the frame's camera and world step and
  // taken off again before the next one, so the camera never sees it.
  static constexpr int CRASH_FEEDBACK_MS = 250;
  void startCrashFeedback();
  void showCrashFeedback();
  void clearShake();
  bool crashFeedbackActive() const;
  std::int64_t crashAt = -1;  // clock reading of the last crash; -1: none in this level
  ts::Point shake{0, 0};      // the offset now on the level container, screen pixels

  // ==== camera (LevelCamera.cpp) ==============================================
  ts::Rect dreptunghi{0, 0, 1, 1};  // the focus rectangle, screen pixels
  std::unique_ptr<Viewport> viewport;
  // The focus rectangle's start point for a level on a W x H screen.
  static ts::Point viewportStart(int level, int screenWidth, int screenHeight);
  void resetDreptunghi();  // the focus rectangle to the current level's start point
  void createViewport();   // for levelContainer and playerCar, onScroll subscribed
  void releaseViewport();
  // One step of the focus rectangle toward the target: 2 pixels per axis, 1
  // for the last pixel.
  void modifyDreptunghi(int targetX, int targetY);
  void updateViewport();
  void onScroll(const ViewportScroll& event);  // moves the level container
  nlohmann::json dumpViewport() const;

  // ==== the parking guide, the goal pointer and the map (LevelGuide.cpp) =====
  // The goal of the stage: bay 1, bay 2, then the finish line ("parcare1",
  // "parcare2", "finishline"); null and "" when the level has none.
  ts::Graphic* currentGoal(std::string* name = nullptr) const;
  // The controls a finger uses: the dashboard's wheel, pedals and switch, the
  // HUD's buttons and its two bars. Those shown and not given way (drawn at
  // more than COVERING_ALPHA) cover what lies beneath their boxes on the screen.
  // Both kept in buffers of the run's, valid until the next call (a running
  // level's frame takes nothing from the heap).
  const std::vector<ts::Graphic*>& controlGraphics() const;
  struct ControlBox {
    const char* name = "";  // the control's instance name, alive with it
    ts::Rect box;
  };
  const std::vector<ControlBox>& controlsOnScreen() const;
  static constexpr double COVERING_ALPHA = 0.5;
  // A control over a goal within GOAL_ROOM_METRES of the car gives way: it
  // fades to GIVEN_WAY_ALPHA at once, and back by GIVE_WAY_STEP a frame once clear.
  static constexpr double GIVEN_WAY_ALPHA = 0.25;
  static constexpr double GIVE_WAY_STEP = 0.1;
  // What the guide shows this frame (the dump's `guide`).
  struct GuideState {
    std::string target;
    bool near = false;  // the car within GUIDE_NEAR_METRES of its bay
    bool position = false, heading = false, still = false;
    bool onScreen = false;  // the goal wholly in view and under no control
    double distance = 0;    // metres from the car's origin to the goal
    bool pointerVisible = false;
    double pointerX = 0, pointerY = 0, pointerAngle = 0;  // screen pixels, degrees clockwise from the right
    const char* hint = "";                                // "Drive into the bay", "Straighten up", "Stop" or ""
  };
  GuideState guide;
  static constexpr double GUIDE_NEAR_METRES = 9;  // about two car lengths
  static constexpr int GUIDE_LIT_FRAMES = 30;     // a bay just parked in stays lit
  static constexpr double GOAL_ROOM_METRES = 7;
  // Builds the guide, the finish line's glow and the screen's goal overlay
  // (end of build); updateGuide brings them up to date with the frame (after
  // the graphics copy).
  void createGuide();
  void updateGuide();
  nlohmann::json dumpGuide() const;

  // The map: the whole car park fitted to the screen with the car, the bays
  // in order and the finish, while the key, the HUD's `mapBtn` or the pad's
  // button is held. The level is frozen meanwhile and the clock leaves it out.
  bool overview = false;
  void setOverview(bool on);
  void followMap();     // in the frame: the map up while any source holds it
  void releaseGuide();  // at the tear-down

 private:
  void createLevelArt(int level);
  void createCar();
  void createHud();

  Main& main_;
  GameState& state_;  // Main's
  std::unique_ptr<b2World> worldOwner_;
  std::unique_ptr<DebugDraw> debugDraw_;
  ts::Subscription updateSub_, scrollSub_;
  std::vector<ts::Subscription> hudSubs_;

  // The HUD's fields, the active bay and its finish line, found once and kept
  // between frames (ChildRef looks again when one goes).
  ts::ChildRef hudInfo_{"topinfo"}, hudLife_{"life"}, hudLevel_{"level"}, hudTime_{"time"};
  ts::ChildRef hudGoalInfo_{"goalinfo"}, hudGoal_{"goal"};
  ts::ChildRef praise_{"loctext"}, praiseInside_{"interior"};
  std::array<HudShown, 3> hudShown_;
  ts::ChildRef bay_, arrows_, finishLine_{"finishline"};
  int bayNumber_ = 0, arrowsNumber_ = 0;  // the numbers in bay_'s and arrows_'s names
  // The finish line's box in the level container's coordinates: the level's
  // art never moves inside the container, so it is worked out once per line.
  bool carOverlapsFinish(const ts::Graphic& line);
  ts::GraphicRef finishBoxOf_;
  ts::Rect finishBox_{};
  bool finishInLevel_ = false;  // the line lies in the level container

  // The guide's graphics: in the level art, and the overlay in Main's display
  // list below the dashboard.
  ts::GraphicRef guideMarks_, finishGlow_, goalOverlay_, overviewBadges_;
  int guideStage_ = 0;   // the stage the guide last showed
  int litFrames_ = 0;    // frames the bay just parked in stays lit
  std::string litBay_;   // that bay
  int guideFrames_ = 0;  // frames of the guide's pulse
  static constexpr std::size_t CONTROLS_ROOM = 32;
  mutable std::vector<ts::Graphic*> controlGraphics_;
  mutable std::vector<ControlBox> controlBoxes_;
  struct OverviewSaved {  // the level container's place while the map shows
    double x = 0, y = 0, scale = 1;
  } overviewSaved_;
  ts::Subscription mapTouchBegin_, mapTouchEnd_;
  int mapFinger_ = 0;
  void placePointer(const ts::Rect& goal, const std::vector<ControlBox>& controls);
};
