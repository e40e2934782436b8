#pragma once
// The game as the benchmarks run it: the tightspot program's own App, headless,
// at 1280 x 720, with the real art, levels and reference drives.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"

namespace ts {
class SdlRenderer;
}

namespace bench {

constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 720;
// The large screen of the headless frame figures.
constexpr int LARGE_WIDTH = 2560;
constexpr int LARGE_HEIGHT = 1440;

// The level with the most wall records: the heaviest world.
int levelWithMostWalls();

// The levels that have a reference drive (levels/drives/level<N>.txt), in order.
std::vector<int> levelsWithDrives();
// The drive's script text; empty when the level has none.
std::string referenceDrive(int level);

// Where the benchmarks' games keep their saved progress: a folder of this
// run's own under the temporary directory, removed when the run ends, so a
// benchmark never reads or writes the player's own save.
const std::string& scratchDataDir();

// A headless game started on `level` as `tightspot --headless --level N
// --seed 1` starts it: the class-level state fresh, the title screen shown,
// then the level.
std::unique_ptr<App> startGame(int level, int width = SCREEN_WIDTH, int height = SCREEN_HEIGHT);
// The same in a window of width x height (SDL's video driver of the
// environment: x11 under Xvfb for a real window), every tick presented.
std::unique_ptr<App> startWindowedGame(int level, int width, int height);

// The value at fraction p (0 to 1) of sorted values; 0 for none.
double percentile(const std::vector<double>& sorted, double p);

// The process's CPU time so far (user and system, every thread), in seconds.
double processCpuSeconds();

// The window's own loop (SdlPlatform::runLoop) for `seconds` of real time,
// until an SDL timer asks it to quit (SDL's timer subsystem must be started):
// its wall time, the process's CPU time and the frames presented meanwhile.
struct LoopFigures {
  double wallSeconds = 0, cpuSeconds = 0;
  int frames = 0;
};
LoopFigures runWindowLoop(App& app, double seconds);

// The software renderer of the benchmarks: an offscreen surface of the screen
// size (or of width x height), batching on.
std::unique_ptr<ts::SdlRenderer> softwareRenderer(int width = SCREEN_WIDTH, int height = SCREEN_HEIGHT);

// Runs a drive script on the app; `afterTick` runs after every single tick.
// Returns the script runner's status (0 when the drive ran through and its
// checks held).
int replay(App& app, const std::string& script, const std::function<void()>& afterTick = {});

// Level `level` running headless with the car driving a circle for ever: Up
// and Right held, its life topped up every tick so that the level never ends.
class CircleDrive {
 public:
  explicit CircleDrive(int level);
  ~CircleDrive();
  CircleDrive(const CircleDrive&) = delete;
  CircleDrive& operator=(const CircleDrive&) = delete;

  // One frame tick of the game (virtual clock, stage tick).
  void tick();
  bool running() const;
  App& app() { return *app_; }

 private:
  std::unique_ptr<App> app_;
};

// Walks through every reference drive, one tick at a time, starting the next
// level's game when a drive ends and the first one again after the last.
class DriveCycle {
 public:
  DriveCycle();
  // In a window of width x height: each tick is also a presented frame.
  DriveCycle(int windowWidth, int windowHeight);
  // Headless, the stage width x height.
  struct Headless {
    int width, height;
  };
  explicit DriveCycle(Headless size);
  // One tick of the current drive. Returns false when the tick ended a drive
  // (the next call starts the following one).
  bool tick();
  // Starts the following drive when the current one has ended (tick() does it
  // too), so that the next tick() only ticks.
  void prepare();
  App& app() { return *app_; }
  int level() const { return level_; }
  // A level is running (not a result screen).
  bool levelRunning() const;
  // Drives started so far (the first one included).
  int drivesStarted() const { return started_; }

 private:
  struct Step {
    enum Kind { Tick, KeyDown, KeyUp } kind;
    std::string key;
  };
  DriveCycle(int width, int height, bool windowed);
  void start(std::size_t index);

  std::vector<int> levels_;
  std::size_t index_ = 0;
  int level_ = 0;
  std::unique_ptr<App> app_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int ticksLeft_ = 0;
  int started_ = 0;
  int width_, height_;  // the window's, or the headless stage's
  bool windowed_;
};

}  // namespace bench
