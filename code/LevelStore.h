#pragma once
// LevelStore: the wall lists of the twenty car parks. The walls are not taken
// from the level art: each level has its own list of boxes, read from
// levels/level<N>.json (N = 1 to 20) and built into physics bodies by
// Main::constructLevel when the level starts.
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
// The store is loaded once, at start-up; bad data is refused there with the
// file, the record and what was wrong, so a level never fails mid-game.
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
  // When the store has not been loaded yet it loads from defaultDir() first; if
  // that fails the reason goes to standard error once and every list is empty.
  static LevelList getLevel(int n);

  // Reads all twenty files from `dir`; replaces the lists only when every file
  // is good. Throws LevelDataError naming the file and the record.
  static void load(const std::filesystem::path& dir);
  // Parses one file's text; `origin` names it in errors.
  static LevelList parse(const std::string& text, const std::string& origin);

  // TIGHTSPOT_LEVELS when set, else the levels directory of the build.
  static std::filesystem::path defaultDir();
  static bool loaded() { return loaded_; }
  // Forgets the lists (tests).
  static void resetClassState();

 private:
  static std::array<LevelList, LEVEL_COUNT> levels_;
  static bool loaded_;
};
