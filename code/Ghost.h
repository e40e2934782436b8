#pragma once
// The ghost of a level's best drive: the hull's pose at the level's start and
// after every world step of the drive, exactly as the physics held it, so a
// ghost placed from it stands where the car stood, tick by tick.
//
// Its file, "ghost<N>.dat" in the data folder (little-endian):
//   "TSGH", format version (1 byte), level (1), car (1), 0 (1),
//   the drive's time in whole milliseconds (4), the number of poses (4),
//   each pose x, y (metres) and angle (radians) as 4-byte floats (12),
//   and a CRC-32 of all that came before (4).
// A file that is damaged, of another format version, or of another level is
// refused; the next best drive of the level replaces it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../platform/KeyValueStore.h"

struct GhostPose {
  float x = 0, y = 0, angle = 0;  // metres and radians, as Box2D holds them
  bool operator==(const GhostPose&) const = default;
};

struct GhostTrack {
  static constexpr std::uint8_t FORMAT = 1;
  // An hour of driving: more is a damaged file.
  static constexpr std::uint32_t MAX_POSES = 30 * 60 * 60;

  int level = 0, car = 1;
  int timeMs = 0;
  std::vector<GhostPose> poses;

  static std::string fileName(int level) { return "ghost" + std::to_string(level) + ".dat"; }
  ts::Bytes write() const;
  // The track in `bytes`, or nothing with the reason in `why`.
  static std::optional<GhostTrack> read(const ts::Bytes& bytes, std::string& why);
};
