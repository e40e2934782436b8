// levelcheck: how hard each level is, and whether the twenty grow harder.
//
//   levelcheck [--root DIR] [--level N] [--plot FILE]
//
// Measures every level (see LevelCheck.h for the figures and the difficulty
// formula) from the shipped wall lists, the level art and the reference
// drives played headless, prints one row a level, the rank correlation of
// the difficulty with the level number, and writes the plot of the
// difficulty against the level number (docs/levels/difficulty.png unless
// told otherwise). Run from the repository's top directory after a build:
// the game plays the drives on the build's staged data.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "LevelCheck.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App cli{"Measures how hard each level is"};
  std::string root = ".", plot;
  int only = 0;
  bool overlaps = false;
  cli.add_option("--root", root, "the repository's top directory");
  cli.add_option("--level", only, "only this level (no plot)");
  cli.add_option("--plot", plot, "where the plot goes (default: <root>/docs/levels/difficulty.png)");
  cli.add_flag("--overlaps", overlaps, "list the layout overlap of every pair of levels from 0.3 up");
  CLI11_PARSE(cli, argc, argv);
  if (plot.empty()) plot = (fs::path(root) / "docs" / "levels" / "difficulty.png").string();

  std::vector<levelcheck::LevelFigures> levels;
  int failed = 0;
  std::printf(
      "level  route  passage  spare(car1..4)          bay 1 room L/R/ahead/behind (car 4)  bay 2 room L/R/ahead/behind "
      "(car 4)  rev   time    par  difficulty\n");
  for (int n = 1; n <= 20; ++n) {
    if (only && n != only) continue;
    const levelcheck::LevelFigures f = levelcheck::measureLevel(root, n);
    levels.push_back(f);
    if (!f.ok) {
      ++failed;
      std::fprintf(stderr, "levelcheck: level %d: %s\n", n, f.error.c_str());
    }
    auto bay = [](const levelcheck::BayFigures& b) {
      const levelcheck::Room& r = b.room[levelcheck::CARS - 1];
      char s[80];
      std::snprintf(s, sizeof s, "%4.2f/%4.2f/%4.2f/%4.2f %-8s%s", r.left, r.right, r.ahead, r.behind,
                    b.parallel ? "parallel"
                    : b.walled ? "walled"
                               : "open",
                    b.reversed ? " rev" : "    ");
      return std::string(s);
    };
    std::printf("%5d %6.1f %8.2f  %4.2f %4.2f %4.2f %4.2f     %-37s%-37s%3d %6.1f %6.1f %8.2f\n", n, f.route, f.passage,
                f.spare[0], f.spare[1], f.spare[2], f.spare[3], bay(f.bays[0]).c_str(), bay(f.bays[1]).c_str(),
                f.reverses, f.time, f.par, f.difficulty);
  }
  if (only) return failed ? 1 : 0;
  std::vector<double> d;
  for (const auto& f : levels) d.push_back(f.difficulty);
  int falls = 0;
  for (std::size_t i = 3; i < d.size(); ++i)
    if (d[i] < d[i - 3]) {
      ++falls;
      std::printf("level %zu is easier than level %zu (%.2f < %.2f)\n", i + 1, i - 2, d[i], d[i - 3]);
    }
  std::printf("rank correlation with the level number: %.3f; levels easier than the one three before: %d\n",
              levelcheck::rankCorrelation(d), falls);
  // Layouts that repeat.
  double worst = 0;
  int wa = 0, wb = 0;
  for (int a = 1; a <= 20; ++a)
    for (int b = a + 1; b <= 20; ++b) {
      const double o = levelcheck::layoutOverlap(root, a, b);
      if (o > worst) worst = o, wa = a, wb = b;
      if (overlaps && o >= 0.3) std::printf("  overlap of levels %d and %d: %.2f\n", a, b, o);
      if (o >= levelcheck::SAME_LAYOUT) std::printf("levels %d and %d share a layout (overlap %.2f)\n", a, b, o);
    }
  std::printf("most alike: levels %d and %d, overlap %.2f\n", wa, wb, worst);
  std::string error;
  if (!levelcheck::writePlot(levels, plot, error)) {
    std::fprintf(stderr, "levelcheck: cannot write the plot: %s\n", error.c_str());
    return 2;
  }
  std::printf("wrote %s\n", plot.c_str());
  return failed ? 1 : 0;
}
