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
  Main::resetClassState();
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  options.level = level;
  return options;
}
