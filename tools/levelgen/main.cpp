// levelgen: builds the game's content from its sources.
//
//   levelgen --root <repository>          write every output
//   levelgen --root <repository> --check  report outputs that differ from what
//                                         the sources give (exit status 1)
//
// Inputs: levels/src/level<N>.txt (N = 1..20). Outputs: levels/level<N>.json
// (the wall lists), assets/art/levels/Level<N>.json (the level art),
// assets/art/levels/LevelParts.json and assets/art/car.json, and
// levels/par.json (every level's `par` time, the one file the game reads them
// from).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "CarArt.h"
#include "JsonWriter.h"
#include "LevelArt.h"
#include "LevelSource.h"
#include "WallBuilder.h"

namespace fs = std::filesystem;
using namespace levelgen;

namespace {

// Every output file and the text it must hold. Errors in a level are reported
// and the other levels still built; `failed` tells whether any level failed.
std::map<fs::path, std::string> buildAll(const fs::path& root, bool verbose, bool& failed) {
  std::map<fs::path, std::string> out;
  failed = false;
  std::string pars;
  for (int n = 1; n <= 20; ++n) try {
      const fs::path src = root / "levels" / "src" / ("level" + std::to_string(n) + ".txt");
      std::string text;
      if (!readFile(src, text)) throw SourceError("cannot read " + src.string());
      LevelSource level = parseLevelSource(text, src.string());
      if (level.number != n) throw SourceError(src.string() + ": says 'level " + std::to_string(level.number) + "'");
      int minimum = 0;
      const std::vector<Box> boxes = buildWalls(level, src.string(), &minimum);
      if (verbose)
        std::cout << "level " << n << ": " << boxes.size() << " records (the layout needs at least " << minimum
                  << ")\n";
      checkClearance(level, boxes, src.string());
      out[root / "levels" / ("level" + std::to_string(n) + ".json")] = writeJson(wallList(level, boxes));
      pars += (pars.empty() ? "" : ", ") + std::to_string(level.parMs);
      out[root / "assets" / "art" / "levels" / ("Level" + std::to_string(n) + ".json")] =
          writeJson(levelArt(level, boxes));
    } catch (const SourceError& e) {
      std::cerr << "levelgen: " << e.what() << "\n";
      failed = true;
    }
  // Level 1 first, whole milliseconds, 0 for a level without a par.
  out[root / "levels" / "par.json"] = "{\"parMs\": [" + pars + "]}\n";
  out[root / "assets" / "art" / "levels" / "LevelParts.json"] = writeJson(levelPartsArt());
  out[root / "assets" / "art" / "car.json"] = writeJson(carArt());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the wall lists, the level art and the car art from their sources"};
  std::string root = ".";
  bool check = false, verbose = false;
  app.add_option("--root", root, "the repository's top directory");
  app.add_flag("--check", check, "only compare the outputs with what the sources give");
  app.add_flag("--verbose", verbose, "report each level's record counts");
  CLI11_PARSE(app, argc, argv);

  bool failed = false;
  const std::map<fs::path, std::string> outputs = buildAll(root, verbose, failed);
  if (failed) return 2;
  int stale = 0;
  for (const auto& [path, text] : outputs) {
    switch (updateOutput(path, text, check)) {
      case OutputState::Current:
        break;
      case OutputState::Stale:
        std::cerr << "levelgen: out of date: " << path.string() << "\n";
        ++stale;
        break;
      case OutputState::Failed:
        std::cerr << "levelgen: cannot write " << path.string() << "\n";
        return 2;
      case OutputState::Written:
        std::cout << "wrote " << path.string() << "\n";
        break;
    }
  }
  if (check && stale) {
    std::cerr << "levelgen: " << stale << " file(s) differ from their sources; run levelgen --root <repository>\n";
    return 1;
  }
  return 0;
}
