/*
 * Finds the game state that a graphic belongs to by climbing its parents, and writes durations as
 * clock text into a caller's buffer, with a string version on top of it.
 */
#include "GameState.h"

#include <charconv>
#include <cmath>

#include "../platform/Graphic.h"

GameState* GameState::of(const ts::Graphic& graphic) {
  for (const ts::Graphic* g = &graphic; g; g = g->parent())
    if (auto* state = dynamic_cast<const GameState*>(g)) return const_cast<GameState*>(state);
  return nullptr;
}

namespace {

// Two digits at least.
char* writePadded(char* out, long long value) {
  if (value < 10) *out++ = '0';
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

// No terminating zero is written, so the returned end is the only mark of the length. For 83456
// ms, s is 83, m is 1 and hundredths is 45, giving "01:23:45".
char* GameState::writeRaceTime(char* out, double milliseconds) {
  const double s = std::floor(milliseconds / 1000);
  const double m = std::floor(s / 60);
  // Hundredths are cut, not rounded, so 999 ms never shows as "100".
  const double hundredths = std::floor((milliseconds - 1000 * s) / 10);
  out = writePadded(out, static_cast<long long>(m));
  *out++ = ':';
  out = writePadded(out, static_cast<long long>(s - 60 * m));
  *out++ = ':';
  return writePadded(out, static_cast<long long>(hundredths));
}

std::string GameState::raceTime(double milliseconds) {
  char text[RACE_TIME_CHARS];
  return std::string(text, writeRaceTime(text, milliseconds));
}
