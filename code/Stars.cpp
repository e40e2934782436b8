#include "Stars.h"

#include <cmath>
#include <cstdio>

namespace stars {

Earned earned(bool won, double lifeLeft, double timeMs, int parMs) {
  Earned e;
  if (!won || !(lifeLeft > 0)) return e;
  e.finished = true;
  e.careful = START_LIFE - lifeLeft <= MAX_LIFE_LOST;
  e.inPar = parMs > 0 && std::isfinite(timeMs) && std::floor(timeMs) <= parMs;
  return e;
}

std::string parText(int parMs) {
  const int ms = parMs < 0 ? 0 : parMs;
  char text[48];
  std::snprintf(text, sizeof text, "Par %d:%02d.%02d", ms / 60000, ms / 1000 % 60, ms / 10 % 100);
  return text;
}

std::string lifeText() {
  char text[48];
  std::snprintf(text, sizeof text, "Lose at most %d life", static_cast<int>(MAX_LIFE_LOST));
  return text;
}

}  // namespace stars
