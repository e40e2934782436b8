/*
 * Starts the game for the benchmarks, feeds it input and measures what its window loop costs. A
 * drive script can run in two ways: replay hands the whole text to a ScriptRunner, while
 * DriveCycle parses it into steps of its own, so that a caller can measure around a single tick.
 * CircleDrive needs no script, since it holds its keys from construction on. DriveCycle keeps one
 * game at a time and moves to the next drive only once the current steps are used up.
 */
#include "BenchGame.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "code/Car.h"
#include "code/LevelRun.h"
#include "code/LevelStore.h"
#include "code/ScriptRunner.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlRenderer.h"

namespace bench {

namespace {

std::filesystem::path drivePath(int level) {
  return std::filesystem::path(TIGHTSPOT_LEVELS_DIR) / "drives" / ("level" + std::to_string(level) + ".txt");
}

}  // namespace

int levelWithMostWalls() {
  LevelStore levels;
  int best = 1;
  // The strict comparison keeps the lowest level number when two levels tie.
  for (int n = 2; n <= LevelStore::LEVEL_COUNT; ++n)
    if (levels.getLevel(n).size() > levels.getLevel(best).size()) best = n;
  return best;
}

std::vector<int> levelsWithDrives() {
  std::vector<int> levels;
  for (int n = 1; n <= LevelStore::LEVEL_COUNT; ++n)
    if (std::filesystem::exists(drivePath(n))) levels.push_back(n);
  return levels;
}

std::string referenceDrive(int level) {
  std::ifstream in(drivePath(level));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<App> startGame(int level, int width, int height) {
  AppOptions options;
  options.headless = true;
  options.width = width;
  options.height = height;
  options.seed = 1;
  options.level = level;
  return std::make_unique<App>(options);
}

// The process id in the name keeps runs going on at the same time apart. The folder is only named
// here, not created. dir is built before text and so destroyed after it, at program exit, and the
// error_code overload keeps a failed removal from throwing out of the destructor.
const std::string& scratchDataDir() {
  struct Dir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tightspot-bench-" + std::to_string(::getpid()));
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir dir;
  static const std::string text = dir.path.string();
  return text;
}

std::unique_ptr<App> startWindowedGame(int level, int width, int height) {
  AppOptions options;
  options.dataDir = scratchDataDir();
  options.width = width;
  options.height = height;
  options.seed = 1;
  options.level = level;
  return std::make_unique<App>(options);
}

double percentile(const std::vector<double>& sorted, double p) {
  // Without this, size() - 1 would wrap around for an empty vector.
  if (sorted.empty()) return 0;
  // The product is cut down to an index and clamped to the last one: of 4 values, p = 0.5 gives
  // index 2, the upper middle, and p = 1.0 gives 4, clamped to 3.
  const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
  return sorted[i];
}

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

namespace {

// SDL runs this on its timer thread, so it only queues an event for the loop to find. Returning 0
// stops the timer from repeating.
Uint32 postQuit(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  return 0;
}

}  // namespace

LoopFigures runWindowLoop(App& app, double seconds) {
  // The app must run on an SdlPlatform; for another platform the reference cast throws
  // std::bad_cast.
  auto& window = dynamic_cast<ts::SdlPlatform&>(app.platform());
  LoopFigures figures;
  const int framesBefore = window.renderer().framesPresented();
  const double cpuBefore = processCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  SDL_TimerID timer = SDL_AddTimer(static_cast<Uint32>(seconds * 1000), postQuit, nullptr);
  window.runLoop();
  // If the loop ended before the timer fired, a timer left behind would post a stray quit later.
  SDL_RemoveTimer(timer);
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  figures.cpuSeconds = processCpuSeconds() - cpuBefore;
  figures.frames = window.renderer().framesPresented() - framesBefore;
  return figures;
}

std::unique_ptr<ts::SdlRenderer> softwareRenderer(int width, int height) {
  return ts::SdlRenderer::createOffscreen(width, height);
}

int replay(App& app, const std::string& script, const std::function<void()>& afterTick) {
  app.watchTicks({{}, afterTick});
  // A stream without a buffer drops what is written to it, so the script's normal output costs no
  // I/O; errors still reach stderr.
  std::ostream nowhere(nullptr);
  ScriptRunner runner(app, nowhere, std::cerr);
  app.addGameCommands(runner);
  std::istringstream in(script);
  const int status = runner.run(in);
  // afterTick may refer to the caller's locals, so the app must not keep it after the return.
  app.watchTicks({});
  return status;
}

// ---- a car driving a circle ---------------------------------------------------

CircleDrive::CircleDrive(int level) : app_(startGame(level)) {
  app_->game().keyboard.hold(ControlAction::Up, true);
  app_->game().keyboard.hold(ControlAction::Right, true);
}

CircleDrive::~CircleDrive() = default;

void CircleDrive::tick() {
  app_->game().run->life = 40;
  app_->runTicks(1);
}

bool CircleDrive::running() const {
  return app_->game().run->_world != nullptr;
}

// ---- every reference drive, tick by tick ----------------------------------------

DriveCycle::DriveCycle() : DriveCycle(Headless{SCREEN_WIDTH, SCREEN_HEIGHT}) {}

DriveCycle::DriveCycle(int windowWidth, int windowHeight) : DriveCycle(windowWidth, windowHeight, true) {}

// The Headless type keeps this constructor apart from the windowed one, which also takes two ints.
DriveCycle::DriveCycle(Headless size) : DriveCycle(size.width, size.height, false) {}

DriveCycle::DriveCycle(int width, int height, bool windowed)
    : levels_(levelsWithDrives()), width_(width), height_(height), windowed_(windowed) {
  if (levels_.empty())
    throw std::runtime_error("no reference drives under " + std::filesystem::path(TIGHTSPOT_LEVELS_DIR).string());
  start(0);
}

void DriveCycle::start(std::size_t index) {
  index_ = index;
  level_ = levels_[index];
  ++started_;
  // The assignment below alone would build the new game while the old one was still alive.
  app_.reset();  // the old game goes before the next one resets the class state
  app_ = windowed_ ? startWindowedGame(level_, width_, height_) : startGame(level_, width_, height_);
  steps_.clear();
  next_ = 0;
  ticksLeft_ = 0;
  std::istringstream lines(referenceDrive(level_));
  for (std::string line; std::getline(lines, line);) {
    // Without a '#', find gives npos and substr keeps the whole line.
    const std::vector<std::string> words = splitWords(line.substr(0, line.find('#')));
    if (words.empty() || words[0] == "expect") continue;
    if (words[0] == "tick") {
      int count = 1;
      // When no number can be read, from_chars leaves count at 1. "tick 3" becomes three Tick
      // steps, so that each can be run on its own.
      if (words.size() > 1) std::from_chars(words[1].data(), words[1].data() + words[1].size(), count);
      for (int i = 0; i < count; ++i) steps_.push_back(Step{Step::Tick, {}});
      ticksLeft_ += count;
    } else if (words[0] == "key" && words.size() == 3) {
      steps_.push_back(Step{words[1] == "down" ? Step::KeyDown : Step::KeyUp, words[2]});
    } else {
      throw std::runtime_error("level " + std::to_string(level_) +
                               "'s drive: the benchmarks replay only tick and key: " + line);
    }
  }
}

void DriveCycle::prepare() {
  // The modulo wraps to the first drive: with 3 levels, index 2 is followed by 0.
  if (next_ >= steps_.size()) start((index_ + 1) % levels_.size());
}

// Applies the key steps up to the next Tick step, then runs that one tick. For down, tick, tick,
// up, the first call presses the key and ticks, and the second ticks, skips the release and
// returns false.
bool DriveCycle::tick() {
  prepare();
  while (next_ < steps_.size()) {
    const Step& s = steps_[next_++];
    if (s.kind == Step::KeyDown) {
      app_->keyDown(s.key);
    } else if (s.kind == Step::KeyUp) {
      app_->keyUp(s.key);
    } else {
      app_->runTicks(1);
      --ticksLeft_;
      break;
    }
  }
  // Key releases after the last tick change nothing any more.
  if (ticksLeft_ == 0) next_ = steps_.size();
  return ticksLeft_ > 0;
}

bool DriveCycle::levelRunning() const {
  return app_->game().run->_world != nullptr;
}

}  // namespace bench
