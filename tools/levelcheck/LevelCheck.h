#pragma once
// How hard each level is, measured from what the game ships: the wall list
// (levels/level<N>.json), the level art's start, bays and finish line, the
// four cars' art, and the reference drive (levels/drives/level<N>.txt) played
// headless.
//
// The figures, for each level:
//   route     the shortest way a car can take, start -> bay 1 -> bay 2 ->
//             finish line, metres (through the free floor, a car's half
//             width from every wall);
//   passage   the narrowest gap a car must pass on that way, bays and the
//             start left out: the widest way's bottleneck, metres across;
//   bay room  for each bay and each car, the free floor beside the parked
//             car, left, right, ahead and behind, metres (up to ROOM_CAP);
//   reverses  the stretches the reference drive makes in reverse;
//   time      the reference drive's level clock, seconds;
//   par       the par time in the level source, when it has one.
//
// And one difficulty figure, for the largest car (every level must be won
// with every car), the sum of:
//   0.05 per metre of route
//   + 3 x (2 - passage spare), where the spare (passage minus the car's
//     width) is below 2 m
//   + 2 x the tightness of every side of both bays (see Room)
//   + 1 per reverse
//   + 0.05 per second of the drive.
// A long way, a tight lane, walls close round a bay, manoeuvres and the time
// they take each add to it; an open level scores about 4, a tight one 15.
#include <array>
#include <string>
#include <vector>

namespace levelcheck {

constexpr int CARS = 4;
constexpr double ROOM_CAP = 3.0;  // room further than this counts as open floor

// The free floor round a parked car, metres: left, right, ahead, behind,
// each the least along that side; and for each side how closely a wall
// flanks it, the mean over the side's length of (1 m - room) where the room
// is under 1 m: 0 for open floor, 0.77 for a wall 0.23 m away all along,
// a third of that for a low wall along a third of it.
struct Room {
  double left = ROOM_CAP, right = ROOM_CAP, ahead = ROOM_CAP, behind = ROOM_CAP;
  double tightLeft = 0, tightRight = 0, tightAhead = 0, tightBehind = 0;
  double side() const { return left < right ? left : right; }
  double tightness() const { return tightLeft + tightRight + tightAhead + tightBehind; }
};

struct BayFigures {
  std::array<Room, CARS> room;  // for cars 1 to 4
  bool walled = false;          // for the largest car, walls within 1 m along half of each side or more
  bool parallel = false;        // walled ahead and behind and on one side: between parked cars, at a kerb
  bool reversed = false;        // the drive reaches it in reverse
};

struct LevelFigures {
  int level = 0;
  bool ok = false;  // the drive ran through and won
  std::string error;
  double route = 0;                  // metres
  double passage = 0;                // metres across
  std::array<double, CARS> spare{};  // passage minus each car's width
  std::array<BayFigures, 2> bays;    // bay 1, bay 2
  int reverses = 0;
  double time = 0;  // seconds
  double par = 0;   // seconds; 0 when the level has none
  double difficulty = 0;
};

// The size of car model 1 to 4 from its art: half width and half length of
// its hull, metres.
struct CarSize {
  double halfWidth = 0, halfLength = 0;
};
std::array<CarSize, CARS> carSizes();

// Measures level n of the repository at `root` (its levels/ and the drive).
LevelFigures measureLevel(const std::string& root, int level);

// The difficulty figure of the measured figures (see above).
double difficulty(const LevelFigures& f, const std::array<CarSize, CARS>& cars);

// Spearman's rank correlation of the values with their positions 1, 2, ...
// (ties take their average rank).
double rankCorrelation(const std::vector<double>& values);

// How much two levels' layouts agree: the walls inside the car park (the
// outer wall left out) on a grid of 1 m cells, the share of wall cells the
// two have in common (intersection over union), at the best of the shifts
// up to 3 m and the four mirror images. 1 for the same layout.
double layoutOverlap(const std::string& root, int a, int b);
// From this overlap on, two levels count as one layout.
constexpr double SAME_LAYOUT = 0.5;

// Writes the plot of the difficulty figures against the level number as a
// PNG; false, with the reason, when it cannot.
bool writePlot(const std::vector<LevelFigures>& levels, const std::string& pngPath, std::string& error);

}  // namespace levelcheck
