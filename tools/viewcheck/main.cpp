// viewcheck: how much of each reference drive a player sees of the car.
//
//   viewcheck --root <repository> [--level N] [--shots DIR] [--trace]
//
// Runs every level's reference drive (levels/drives/level<N>.txt) headless on
// screens of 16:9 (1280 x 720), 4:3 (1024 x 768) and 21:9 (1680 x 720) and
// prints, per level and screen, the share of frames after the opening pan's
// first two seconds in which more than a quarter of the car's on-screen box
// lies under a control of the dashboard or the HUD, the frames that show
// anything beyond the level art, and when the whole car is first on screen;
// and for the goal (bay 1, bay 2, the finish line), over every frame, the
// share in which it is neither wholly on screen under no control nor pointed
// to, and the share in which a control lies over it with the car within 5 m.
// With --shots, the 16:9 screen at the end of the opening is written to
// DIR/start<N>.png. With --trace, every covered frame is listed on the
// standard error: the frame, the covered share, the car's box on screen and
// the control over the most of it. Exit status 1 when a level is over its limits at some
// size (more than 2 % covered, any frame beyond the art, any frame without
// the goal or a control over it near the car) or at 16:9 the car is not
// wholly on screen within the opening.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ViewCheck.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App cli{"Measures how much of the car a player sees along each reference drive"};
  std::string root = ".", shots;
  int only = 0;
  bool trace = false;
  cli.add_option("--root", root, "the repository's top directory");
  cli.add_option("--level", only, "only this level")->check(CLI::Range(1, 20));
  cli.add_option("--shots", shots, "write the 16:9 screen at the end of the opening to DIR/start<N>.png");
  cli.add_flag("--trace", trace, "list every covered frame on the standard error");
  CLI11_PARSE(cli, argc, argv);
  if (!shots.empty()) fs::create_directories(shots);

  struct Size {
    const char* name;
    int w, h;
  };
  const Size sizes[] = {{"16:9", 1280, 720}, {"4:3", 1024, 768}, {"21:9", 1680, 720}};
  std::cout << "| level | car on screen (16:9) | covered 16:9 | covered 4:3 | covered 21:9 | beyond the art | "
               "goal lost 16:9 / 4:3 / 21:9 | goal covered near 16:9 / 4:3 / 21:9 |\n"
            << "|---|---|---|---|---|---|---|---|\n";
  struct Total {
    long frames = 0, lost = 0, covered = 0;
  };
  Total totals[3];
  bool ok = true;
  for (int n = only ? only : 1; n <= (only ? only : 20); ++n) {
    std::ifstream in(fs::path(root) / "levels" / "drives" / ("level" + std::to_string(n) + ".txt"));
    if (!in) {
      std::cerr << "viewcheck: no drive for level " << n << "\n";
      return 2;
    }
    std::stringstream drive;
    drive << in.rdbuf();
    std::ostringstream row;
    row << "| " << n << " |";
    int outside = 0;
    std::string covered, lostGoal, coveredGoal;
    for (std::size_t k = 0; k < 3; ++k) {
      const Size& s = sizes[k];
      const std::string shot =
          !shots.empty() && s.w == 1280 ? (fs::path(shots) / ("start" + std::to_string(n) + ".png")).string() : "";
      const viewcheck::DriveView v = viewcheck::measureDrive(n, s.w, s.h, drive.str(), shot);
      if (!v.ran) {
        std::cerr << "viewcheck: level " << n << " at " << s.name << ": the drive did not run through: " << v.error
                  << "\n";
        ok = false;
      }
      if (trace)
        for (const viewcheck::CoveredFrame& f : v.covered)
          std::fprintf(stderr, "level %d %s frame %d: %.0f %% under %s, car at %.0f,%.0f size %.0f x %.0f\n", n, s.name,
                       f.frame, 100 * f.share, f.control.c_str(), f.x, f.y, f.w, f.h);
      char cell[64];
      if (s.w == 1280) {
        std::snprintf(cell, sizeof cell, " %.2f s |", v.fullyVisibleFrame / 30.0);
        row << cell;
        if (v.fullyVisibleFrame < 0 || v.fullyVisibleFrame > viewcheck::OPENING_FRAMES) ok = false;
      }
      std::snprintf(cell, sizeof cell, " %.1f %% |", 100 * v.coveredShare());
      covered += cell;
      outside += v.outsideFrames;
      if (v.coveredShare() > 0.02 || v.outsideFrames > 0) ok = false;
      std::snprintf(cell, sizeof cell, "%s%.1f %%", k ? " / " : " ", 100 * v.lostGoalShare());
      lostGoal += cell;
      std::snprintf(cell, sizeof cell, "%s%.1f %%", k ? " / " : " ", 100 * v.coveredGoalShare());
      coveredGoal += cell;
      totals[k].frames += v.frames;
      totals[k].lost += v.lostGoalFrames;
      totals[k].covered += v.coveredGoalFrames;
      if (v.lostGoalFrames > 0 || v.coveredGoalFrames > 0) ok = false;
      if (trace && v.firstLostGoalFrame >= 0)
        std::fprintf(stderr, "level %d %s: the goal first lost at frame %d\n", n, s.name, v.firstLostGoalFrame);
      if (trace && v.firstCoveredGoalFrame >= 0)
        std::fprintf(stderr, "level %d %s: the goal first under %s near the car at frame %d\n", n, s.name,
                     v.coveredGoalControl.c_str(), v.firstCoveredGoalFrame);
    }
    row << covered << " " << outside << " |" << lostGoal << " |" << coveredGoal << " |";
    std::cout << row.str() << "\n" << std::flush;
  }
  std::cout << "\nOver every drive: the goal lost in";
  for (std::size_t k = 0; k < 3; ++k)
    std::cout << (k ? "," : "") << " " << sizes[k].name << " "
              << (totals[k].frames ? 100.0 * totals[k].lost / totals[k].frames : 0) << " %";
  std::cout << " of the frames; a control over it near the car in";
  for (std::size_t k = 0; k < 3; ++k)
    std::cout << (k ? "," : "") << " " << sizes[k].name << " "
              << (totals[k].frames ? 100.0 * totals[k].covered / totals[k].frames : 0) << " %";
  std::cout << ".\n";
  return ok ? 0 : 1;
}
