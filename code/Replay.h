#pragma once
// A replay: the run of one level as the inputs that made it, so the game can
// drive it again bit for bit — the instant replay on "Win", `--record FILE`
// and `--replay FILE` (checked headless). Each entry is one level frame that
// ran (a frozen frame is none): the merged controls handed to the car then,
// and the milliseconds the level clock moved.
//
// The file is text, one record a line:
//   tightspot-replay 1                 the format
//   game VERSION                       the game that recorded it
//   physics HEX                        the fingerprint of the level's world
//                                      as it was built (walls, car, tuning)
//   level N / car N / seed N
//   result won|lost TIME_MS LIFE       how the run ended (LIFE to 17 digits)
//   ticks N                            the level frames
//   controls                           then runs of equal controls:
//   COUNT FLAGS WHEEL                    FLAGS from "UDLRBF" (up, down, left,
//                                        right, hand brake, forward gear) or
//                                        "-"; WHEEL radians, 17 digits
//   clock                              then runs of equal clock steps:
//   COUNT MS
//   end CRC                            CRC-32 (hex) of every byte before
//                                      this line
// Runs add up to `ticks` in both lists. Anything else is malformed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../state/Controls.h"

struct Replay {
  static constexpr int FORMAT = 1;
  // An hour of driving: a longer file is damaged.
  static constexpr std::size_t MAX_TICKS = 30 * 60 * 60;
  static constexpr std::int64_t MAX_CLOCK_STEP_MS = 24 * 60 * 60 * 1000;

  std::string game;           // version of the game that recorded it
  std::uint32_t physics = 0;  // fingerprint of the level's world
  int level = 1, car = 1;
  std::uint64_t seed = 0;
  bool won = false;
  std::int64_t timeMs = 0;            // the level clock at the end
  double life = 0;                    // the car's life at the end
  std::vector<Controls> controls;     // per level frame
  std::vector<std::int64_t> clockMs;  // per level frame: the clock's step

  std::string write() const;
  // `body` (every line before the end line) with its end line.
  static std::string seal(std::string body);
  // The replay in `text`, or nothing with what is wrong in `why`.
  static std::optional<Replay> read(const std::string& text, std::string& why);
};
