// The readers of the drive files on any bytes: the first byte chooses a
// replay (text) or a ghost (binary). Each is read or refused with a reason,
// never a crash; what one takes it writes back to the same text or bytes
// (a ghost), or to a replay that reads back equal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code/Ghost.h"
#include "code/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string why;
  if (data[0] & 1) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<Replay> r = Replay::read(text, why);
    if (!r) {
      if (why.empty()) std::abort();
      return 0;
    }
    if (r->controls.size() != r->clockMs.size() || r->controls.size() > Replay::MAX_TICKS) std::abort();
    for (const Controls& c : r->controls)
      if (!std::isfinite(c.wheel)) std::abort();
    std::optional<Replay> again = Replay::read(r->write(), why);
    if (!again || again->controls != r->controls || again->clockMs != r->clockMs || again->level != r->level)
      std::abort();
  } else {
    const ts::Bytes bytes(data + 1, data + size);
    std::optional<GhostTrack> g = GhostTrack::read(bytes, why);
    if (!g) {
      if (why.empty()) std::abort();
      return 0;
    }
    if (g->write() != bytes) std::abort();
  }
  return 0;
}
