#pragma once
// The reference drives of the levels (levels/drives/level<N>.txt) and the game
// they are played on, started as `tightspot --headless --level N --seed 1`.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/App.h"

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
