#pragma once
// The three stars of a won level: one for finishing, one for finishing with
// at most a quarter of the life lost, one for finishing within the level's
// par time. A level keeps the most stars ever earned in it.
#include <string>

namespace stars {

constexpr int MAX = 3;
constexpr double START_LIFE = 40;                 // the life every level starts with
constexpr double MAX_LIFE_LOST = START_LIFE / 4;  // for the second star

struct Earned {
  bool finished = false;  // the level was won
  bool careful = false;   // ... with at most MAX_LIFE_LOST lost
  bool inPar = false;     // ... within the par time
  int count() const { return int{finished} + int{careful} + int{inPar}; }
};

// The stars of a level's end. `won`: the finish was crossed with life left;
// `lifeLeft` the car's life then; `timeMs` the level clock; `parMs` the
// level's par in whole milliseconds (0: none, so no par star). The clock
// counts as the whole milliseconds it shows, as best times do.
Earned earned(bool won, double lifeLeft, double timeMs, int parMs);

// "Par 0:45.00": minutes, seconds and hundredths of the par.
std::string parText(int parMs);
// "Lose at most 10 life".
std::string lifeText();

}  // namespace stars
