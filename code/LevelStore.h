#pragma once
// LevelStore: the wall lists of the twenty car parks. The walls are not taken
// from the level art: each level has its own list of boxes, read from
// levels/level<N>.json (N = 1 to 20) of the game's data and built into physics
// bodies by Main::constructLevel when the level starts.
//
// A file is a JSON array of records; a record is an object whose keys may come
// in any order:
//   type      text    "rectangle" is built; records of any other type are skipped
//   name      text    "d" makes the box a dynamic body, anything else a static one
//   x, y      real    centre of the box, metres (y down)
//   width     real    half-length of the box, metres (> 0)
//   height    real    half-thickness of the box, metres (> 0)
//   rotation  real    radians, in the level editor's convention (the box is
//                     built at rotation + pi/2)
//   bodyType  whole   carried, not read
//   showLast, d, f, rest, sensor   optional; carried, not read
//
// Beside them, levels/par.json holds every level's par time, the time a win
// must not exceed for its third star: {"parMs": [level 1, ..., level 20]},
// whole milliseconds, 0 for a level without one (made by levelgen from the
// sources' `par` lines). Data without the file has no par times.
//
// The store is loaded once, at start-up; bad data is refused there with the
// file, the record and what was wrong, so a level never fails mid-game.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ts {
class DataFiles;
}

// One wall record, as read from the file.
struct LevelRecord {
  std::string type;
  std::string name;
  double x = 0, y = 0;           // metres
  double width = 0, height = 0;  // half-extents, metres
  double rotation = 0;           // radians, editor convention
  int bodyType = 0;
  std::optional<bool> showLast;
  std::optional<double> d, f, rest;
  std::optional<bool> sensor;
};

using LevelList = std::vector<LevelRecord>;

class LevelDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LevelStore {
 public:
  static constexpr int LEVEL_COUNT = 20;

  // The list of level n for 1 <= n <= 20; an empty list for any other number.
  // When the store has not been loaded yet it loads with loadDefault() first;
  // if that fails the reason goes to standard error once and every list is empty.
  LevelList getLevel(int n);
  // The par time of level n in whole milliseconds; 0 for none (and for any
  // number outside 1 to 20). Loads the store first as getLevel does.
  int parMs(int n);
  // The longest par a level may have: an hour.
  static constexpr int MAX_PAR_MS = 60 * 60 * 1000;

  // Reads all twenty files from `dir`; replaces the lists only when every file
  // is good. Throws LevelDataError naming the file and the record.
  void load(const std::filesystem::path& dir);
  // The same from FOLDER of the game's data.
  void load(const ts::DataFiles& data);
  // From the directory of useDirectory when one is set, else from the data
  // the game reads (ts::dataFiles()).
  void loadDefault();
  // Parses one file's text; `origin` names it in errors.
  static LevelList parse(const std::string& text, const std::string& origin);
  // Parses the par file's text; throws LevelDataError naming `origin`.
  static std::array<int, LEVEL_COUNT> parsePars(const std::string& text, const std::string& origin);

  // Where the levels are in the game's data.
  static constexpr const char* FOLDER = "levels";
  // Levels read from plain files in `dir` instead (tests' fixture car parks);
  // lists loaded before are forgotten.
  void useDirectory(const std::filesystem::path& dir);
  bool loaded() const { return loaded_; }

 private:
  // Reads level n (1 to 20): the name for messages and the text, if it could.
  // Level 0 names the par file, which may be missing.
  void loadWith(const std::function<std::pair<std::string, std::optional<std::string>>(int)>& readLevel);

  std::array<LevelList, LEVEL_COUNT> levels_;
  std::array<int, LEVEL_COUNT> pars_{};
  bool loaded_ = false;
  std::filesystem::path directory_;
};
