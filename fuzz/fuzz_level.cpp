// The level loader on any text: a wall list is parsed or refused with a
// LevelDataError, never a crash, and what it takes holds finite numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code/LevelStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const LevelRecord& r : LevelStore::parse(text, "fuzz"))
      for (double v : {r.x, r.y, r.width, r.height, r.rotation})
        if (!std::isfinite(v)) std::abort();
  } catch (const LevelDataError&) {
  }
  return 0;
}
