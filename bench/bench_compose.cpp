// The software compositor's blend, by path, over a whole screen:
//   BM_BlendScreen/<path>/<width>  one 1280 x 720 (or 2560 x 1440) bitmap of
//                  art as levels have it (opaque, clear and translucent runs)
//                  blended over the screen as one box, by each path this
//                  processor and build have: 0 scalar, 1 SSE2, 2 AVX2,
//                  3 portable (pixman). A path the processor lacks is skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/Compose.h"

namespace {

using ts::compose::Path;

void BM_BlendScreen(benchmark::State& state) {
  const auto path = static_cast<Path>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = w * 9 / 16;
  std::mt19937 random(5);
  std::vector<std::uint32_t> art(static_cast<std::size_t>(w) * h), screen(art.size(), 0xff203040u);
  std::uint32_t kind = 0;
  int left = 0;
  for (auto& p : art) {
    if (left-- <= 0) kind = random() % 4, left = static_cast<int>(random() % 64);
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    p = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
  }
  std::vector<std::uint32_t> row(1);
  if (!ts::compose::blendRowWith(path, row.data(), art.data(), 1)) {
    state.SkipWithError("this processor or build has no such path");
    return;
  }
  for (auto _ : state) {
    for (int y = 0; y < h; ++y) ts::compose::blendRowWith(path, &screen[y * w], &art[y * w], w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_BlendScreen)->ArgsProduct({{0, 1, 2, 3}, {1280, 2560}})->Unit(benchmark::kMillisecond);

}  // namespace
