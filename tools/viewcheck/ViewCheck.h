#pragma once
// What a player sees of the car along a drive: each level's reference drive
// run headless on a screen of a given size, and after every frame tick the
// car's box on screen (hull, wheels and shadow) set against the controls of
// the dashboard and the HUD, and the screen against the level art.
#include <string>
#include <vector>

namespace viewcheck {

// The opening pan: frames left out of the covered-car count (two seconds).
constexpr int OPENING_FRAMES = 60;
// A car counts as covered when more than this share of its on-screen box lies
// under a control.
constexpr double COVERED_SHARE = 0.25;
// A goal under a control counts against the view while the car is this close
// to it (metres).
constexpr double GOAL_NEAR_METRES = 5;

// One frame after the opening with the car covered: where the car was on
// screen and which control hid the most of it.
struct CoveredFrame {
  int frame = 0;
  double share = 0;     // of the car's on-screen box under any control
  double x = 0, y = 0;  // the car's box on screen: top-left corner
  double w = 0, h = 0;  // and size, screen pixels
  std::string control;  // the control over the largest part of it
};

struct DriveView {
  bool ran = false;            // the script ran through and the level ended won
  int frames = 0;              // frame ticks while the level ran
  int coveredFrames = 0;       // after the opening: more than a quarter of the car under a control
  int outsideFrames = 0;       // the screen showed something beyond the level's background
  int fullyVisibleFrame = -1;  // the first frame (from 1) with the whole car on screen; -1: never
  double worstShare = 0;       // the largest covered share after the opening
  // The goal (bay 1, bay 2, the finish line): frames in which it was neither
  // wholly on screen under no control nor pointed to, and frames in which a
  // control lay over it with the car within GOAL_NEAR_METRES of it.
  int lostGoalFrames = 0;
  int coveredGoalFrames = 0;
  int firstLostGoalFrame = -1, firstCoveredGoalFrame = -1;
  std::string coveredGoalControl;     // the control over the goal in the first such frame
  std::string error;                  // why it did not run
  std::vector<CoveredFrame> covered;  // every covered frame, in order

  // Covered frames as a share of the frames after the opening.
  double coveredShare() const {
    const int counted = frames - OPENING_FRAMES;
    return counted > 0 ? static_cast<double>(coveredFrames) / counted : 0;
  }
  double lostGoalShare() const { return frames > 0 ? static_cast<double>(lostGoalFrames) / frames : 0; }
  double coveredGoalShare() const { return frames > 0 ? static_cast<double>(coveredGoalFrames) / frames : 0; }
};

// Runs `drive` (a script of the game's commands) on level `level`, headless,
// seed 1, on a width x height screen. With `startShot`, the screen at the end
// of the opening is written there as a PNG. `configDir`: where the player's
// settings (settings.json) the game starts with are; "" for the defaults.
DriveView measureDrive(int level, int width, int height, const std::string& drive, const std::string& startShot = "",
                       const std::string& configDir = "");

}  // namespace viewcheck
