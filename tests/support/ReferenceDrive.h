#pragma once
// The reference drives of the levels (levels/drives/level<N>.txt) and the game
// they are played on, started as `tightspot --headless --level N --seed 1`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/App.h"
#include "code/LevelRun.h"

// The drive's script text; empty when the level has none.
inline std::string referenceDrive(int level) {
  std::ifstream in(std::filesystem::path(TIGHTSPOT_LEVELS_DIR) / "drives" / ("level" + std::to_string(level) + ".txt"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh game's options for playing level `level`'s reference drive.
inline AppOptions referenceDriveOptions(int level) {
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  options.level = level;
  return options;
}

// Plays a drive's script on the game, the script's output dropped; the
// script runner's status (ScriptRunner::OK when it ran through and its checks held).
inline int playDrive(App& app, const std::string& drive) {
  std::istringstream in(drive);
  std::ostream nowhere(nullptr);
  ScriptRunner runner(app, nowhere, nowhere);
  app.addGameCommands(runner);
  return runner.run(in);
}

// Every level's reference drive, each on a fresh game, from the level's first
// tick to the end the drive gives it (both checked). `measure(app, play)` runs
// once a level with the game set up: it calls `play()` once to play the drive
// and checks what it measures around it. Failures name the level; a level
// without a drive, or not running from the start, ends the run.
inline void playEveryReferenceDrive(const std::function<void(App&, const std::function<void()>& play)>& measure) {
  for (int n = 1; n <= Main::totalLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::string drive = referenceDrive(n);
    ASSERT_FALSE(drive.empty()) << "no reference drive";
    App app(referenceDriveOptions(n));
    ASSERT_NE(app.game().run->_world, nullptr);
    measure(app, [&app, &drive] {
      EXPECT_EQ(playDrive(app, drive), ScriptRunner::OK);
      EXPECT_EQ(app.game().run->_world, nullptr) << "the drive ends the level";
    });
  }
}
