/*
 * Works out which of a level's three stars its end has earned, and words the par and life
 * conditions through the shared text catalog.
 */
#include "Stars.h"

#include <cmath>
#include <cstdio>

#include "../platform/TextCatalog.h"

namespace stars {

Earned earned(bool won, double lifeLeft, double timeMs, int parMs) {
  Earned e;
  // Written as a negation so that a NaN life also earns nothing.
  if (!won || !(lifeLeft > 0)) return e;
  e.finished = true;
  e.careful = START_LIFE - lifeLeft <= MAX_LIFE_LOST;
  // With a par of 45000, 45000.9 ms still earns the star and 45001 does not.
  e.inPar = parMs > 0 && std::isfinite(timeMs) && std::floor(timeMs) <= parMs;
  return e;
}

std::string parText(int parMs) {
  const int ms = parMs < 0 ? 0 : parMs;
  ts::TextCatalog& texts = ts::TextCatalog::shared();
  // The hundredths follow the language's decimal mark ("0:45,00" in German).
  const std::string& mark = texts.text("number.decimalMark");
  char seconds[16], hundredths[8];
  std::snprintf(seconds, sizeof seconds, "%d:%02d", ms / 60000, ms / 1000 % 60);
  std::snprintf(hundredths, sizeof hundredths, "%02d", ms / 10 % 100);
  // Getting the key itself back means no mark, hence the point.
  return texts.format("stars.par", {seconds + (mark == "number.decimalMark" ? "." : mark) + hundredths});
}

std::string lifeText() {
  return ts::TextCatalog::shared().format("stars.life", {std::to_string(static_cast<int>(MAX_LIFE_LOST))});
}

}  // namespace stars
