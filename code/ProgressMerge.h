#pragma once
// Joining saved progress that two copies of the game wrote: what one copy
// earned is never lost to the other's save.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../platform/KeyValueStore.h"

namespace progress_merge {

// The saved form of a value: 4 bytes, a big-endian signed integer.
constexpr std::size_t VALUE_BYTES = 4;

// The value whose bytes begin at `at` (at + VALUE_BYTES <= b.size()).
inline std::int32_t valueAt(const ts::Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                                   (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]});
}

// The longest best time a save holds, in whole milliseconds: a day. A stored
// time outside 0 (no time yet) to this is damaged data.
constexpr std::int32_t MAX_BEST_TIME = 24 * 60 * 60 * 1000;

// How the values of one saved key are joined. Each value is one or more
// 4-byte big-endian signed integers (a key per level holds one per level);
// the rule applies to each of them on its own.
enum class Keep {
  OURS,    // the saving copy's: what it plays now (the chosen car and level)
  HIGHER,  // the better of the two: unlocks and other earned records
  FASTER,  // the lower of two times, a 0 meaning no time yet
};

// The rule of a saved key; a key without one keeps the saving copy's value.
Keep ruleOf(const std::string& key);

// The value to keep of a key both the stored progress and the saving copy
// hold. Values of different lengths, or not whole integers, keep ours.
ts::Bytes join(const std::string& key, const ts::Bytes& stored, const ts::Bytes& ours);

}  // namespace progress_merge
