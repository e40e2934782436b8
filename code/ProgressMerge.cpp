/*
 * Joins two saves of one key integer by integer: the key's rule from one table picks the winner,
 * and join starts from this copy's bytes and overwrites only where the stored value wins, so
 * unknown keys and odd lengths leave ours untouched.
 */
#include "ProgressMerge.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Stars.h"

namespace progress_merge {
namespace {

struct KeyRule {
  const char* key;
  Keep keep;
  // A stored value outside these is damaged and never taken over ours.
  std::int32_t low = INT32_MIN, high = INT32_MAX;
};

// Every saved key with its rule. A new key joins here with one line.
constexpr KeyRule KEY_RULES[] = {
    {"currentLevel", Keep::OURS},           {"currentCar", Keep::OURS}, {"selectableLevel", Keep::HIGHER},
    {"selectableCar", Keep::HIGHER},        {"updateNr", Keep::HIGHER}, {"bestTimes", Keep::FASTER, 0, MAX_BEST_TIME},
    {"stars", Keep::HIGHER, 0, stars::MAX},
};

const KeyRule* ruleFor(const std::string& key) {
  for (const KeyRule& r : KEY_RULES)
    if (key == r.key) return &r;
  return nullptr;
}

}  // namespace

Keep ruleOf(const std::string& key) {
  const KeyRule* rule = ruleFor(key);
  return rule ? rule->keep : Keep::OURS;
}

ts::Bytes join(const std::string& key, const ts::Bytes& stored, const ts::Bytes& ours) {
  const KeyRule* rule = ruleFor(key);
  const Keep keep = rule ? rule->keep : Keep::OURS;
  if (keep == Keep::OURS || stored.size() != ours.size() || ours.size() % VALUE_BYTES != 0) return ours;
  ts::Bytes joined = ours;
  for (std::size_t at = 0; at < ours.size(); at += VALUE_BYTES) {
    const std::int32_t a = valueAt(stored, at), b = valueAt(ours, at);
    // rule is not null here: only a table entry can give a keep other than OURS, and OURS has
    // already returned.
    if (a < rule->low || a > rule->high) continue;
    // For FASTER, a stored 41000 against ours of 0 or 45000 is taken, while a stored 0 never
    // replaces a time; equal values keep ours.
    const bool takeStored = keep == Keep::HIGHER ? a > b : a != 0 && (b == 0 || a < b);
    if (takeStored)
      std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(at), VALUE_BYTES,
                  joined.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return joined;
}

}  // namespace progress_merge
