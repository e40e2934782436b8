// Blending premultiplied rows into a software screen: every vector path gives
// the reference's pixels, and the reference gives the colours of "over". The
// threads that share a large frame's bands do every band once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/Compose.h"
#include "platform/sdl/ComposeCrew.h"

namespace {

using ts::compose::Path;

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

TEST(Compose, OverGivesTheColoursOfTheSourceOverTheScreen) {
  struct Case {
    const char* what;
    std::uint32_t screen, source;
    std::uint8_t mod;
    std::uint32_t expected;
  } cases[] = {
      {"clear leaves the screen", argb(255, 10, 200, 30), 0, 255, argb(255, 10, 200, 30)},
      {"opaque replaces it", argb(255, 10, 200, 30), argb(255, 1, 2, 3), 255, argb(255, 1, 2, 3)},
      {"half red over green", argb(255, 0, 255, 0), argb(128, 128, 0, 0), 255, argb(255, 128, 127, 0)},
      {"faded to half, opaque red over green", argb(255, 0, 255, 0), argb(255, 255, 0, 0), 128, argb(255, 128, 127, 0)},
      {"faded out entirely", argb(255, 9, 8, 7), argb(255, 255, 255, 255), 0, argb(255, 9, 8, 7)},
  };
  for (const Case& c : cases) {
    std::uint32_t d = c.screen;
    ts::compose::blendRowScalar(&d, &c.source, 1, c.mod);
    EXPECT_EQ(d, c.expected) << c.what;
  }
}

TEST(Compose, EveryPathMatchesTheReferenceAtEveryLengthAndFade) {
  std::mt19937 random(7);
  // Premultiplied: no channel above the alpha; clear, opaque and translucent
  // ones in runs of 1 to 12 of a kind, as art has them.
  std::uint32_t kind = 0;
  int left = 0;
  auto pixel = [&] {
    if (left-- <= 0) kind = random() % 4, left = static_cast<int>(random() % 12);
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    return argb(a, random() % (a + 1), random() % (a + 1), random() % (a + 1));
  };
  for (Path path : {Path::Sse2, Path::Avx2, Path::Portable}) {
    for (int count : {0, 1, 3, 4, 7, 8, 9, 16, 31, 100, 1000}) {
      for (std::uint8_t mod : {255, 204, 128, 1, 0}) {
        std::vector<std::uint32_t> src(count), screen(count);
        for (auto& p : src) p = pixel();
        for (auto& p : screen) p = random() | 0xff000000u;
        std::vector<std::uint32_t> expected = screen, got = screen;
        ts::compose::blendRowScalar(expected.data(), src.data(), count, mod);
        if (!ts::compose::blendRowWith(path, got.data(), src.data(), count, mod)) break;  // not on this processor
        EXPECT_EQ(got, expected) << "path " << static_cast<int>(path) << ", " << count << " pixels, fade " << int{mod};
      }
    }
  }
}

// A box of rows inside larger pictures (the screen, a bitmap), as one piece
// of work: the reference's pixels row by row, and nothing outside the box.
TEST(Compose, ABoxBlendsAsItsRowsDo) {
  std::mt19937 random(11);
  constexpr int SCREEN = 97, BITMAP = 53, ROWS = 9;
  for (int width : {1, 5, 15, 16, 17, 40}) {
    for (std::uint8_t mod : {255, 77}) {
      std::vector<std::uint32_t> src(BITMAP * ROWS), screen(SCREEN * (ROWS + 2));
      for (auto& p : src) {
        const std::uint32_t a = random() % 3 == 0 ? 255 : random() % 256;
        p = argb(a, random() % (a + 1), random() % (a + 1), random() % (a + 1));
      }
      for (auto& p : screen) p = random() | 0xff000000u;
      std::vector<std::uint32_t> expected = screen, got = screen;
      for (int y = 0; y < ROWS; ++y)
        ts::compose::blendRowScalar(expected.data() + (y + 1) * SCREEN + 3, src.data() + y * BITMAP + 2, width, mod);
      ts::compose::blendRect(got.data() + SCREEN + 3, SCREEN, src.data() + 2, BITMAP, width, ROWS, mod);
      EXPECT_EQ(got, expected) << width << " pixels wide, fade " << int{mod} << ", path "
                               << static_cast<int>(ts::compose::fastestPath());
    }
  }
}

}  // namespace

namespace {

TEST(Compose, ResamplingMatchesTheReferenceAndClearsWhatFallsOutside) {
  // A 9 x 7 picture, clear at its edges, resampled along rows that cross it
  // at a slant, run off its sides and pass through its clear border.
  constexpr int W = 9, H = 7;
  std::mt19937 random(3);
  std::vector<std::uint32_t> src(W * H, 0);
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      const std::uint32_t a = random() % 256;
      src[y * W + x] = argb(a, random() % (a + 1), random() % (a + 1), random() % (a + 1));
    }
  const std::int64_t ONE = 65536;
  for (double slope : {0.0, 0.3, -0.45}) {
    for (double start : {-1.5, 0.0, 0.25, 2.6}) {
      ts::compose::RowWalk walk{static_cast<std::int64_t>(start * ONE),
                                static_cast<std::int64_t>(1.37 * ONE),
                                static_cast<std::int64_t>(0.71 * ONE),
                                static_cast<std::int64_t>(slope * ONE),
                                (W - 1) * ONE,
                                (H - 1) * ONE};
      std::vector<std::uint32_t> expected(16, 0xdeadbeef), got(16, 0xdeadbeef);
      ts::compose::resampleRowScalar(expected.data(), 16, src.data(), W, walk);
      ts::compose::resampleRow(got.data(), 16, src.data(), W, walk);
      EXPECT_EQ(got, expected) << "slope " << slope << ", start " << start;
      for (int i = 0; i < 16; ++i) {
        const double u = start + 0.71 * i;
        if (u < 0 || u >= W - 1) {
          EXPECT_EQ(got[i], 0u) << "outside the picture, pixel " << i;
        }
      }
    }
  }
  // Long rows at every kind of slant through a larger picture with clear
  // holes: the stretches that the fast path takes four pixels at a time, and
  // the pixels where it hands over to one at a time (a row leaving the
  // picture, a clear neighbourhood), as the reference gives them.
  constexpr int BW = 61, BH = 47;
  std::vector<std::uint32_t> big(BW * BH, 0);
  for (int y = 1; y < BH - 1; ++y)
    for (int x = 1; x < BW - 1; ++x) {
      const std::uint32_t a = (x / 7 + y / 5) % 4 == 0 ? 0 : random() % 256;
      big[y * BW + x] = argb(a, random() % (a + 1), random() % (a + 1), random() % (a + 1));
    }
  for (double angle = 0; angle < 6.3; angle += 0.37) {
    for (double v0 : {3.2, 23.7, 44.1}) {
      const double du = std::cos(angle) * 0.93, dv = std::sin(angle) * 0.93;
      ts::compose::RowWalk walk{std::llround(30.4 * ONE), std::llround(v0 * ONE), std::llround(du * ONE),
                                std::llround(dv * ONE),   (BW - 1) * ONE,         (BH - 1) * ONE};
      std::vector<std::uint32_t> expected(70, 0xdeadbeef), got(70, 0xdeadbeef);
      ts::compose::resampleRowScalar(expected.data(), 70, big.data(), BW, walk);
      ts::compose::resampleRow(got.data(), 70, big.data(), BW, walk);
      EXPECT_EQ(got, expected) << "angle " << angle << ", from row " << v0;
    }
  }
  // Exactly on a pixel centre, the pixel itself.
  std::uint32_t one = 0;
  ts::compose::resampleRow(&one, 1, src.data(), W, {3 * ONE, 2 * ONE, 0, 0, (W - 1) * ONE, (H - 1) * ONE});
  EXPECT_EQ(one, src[2 * W + 3]);
}

TEST(Compose, ACrewDoesEveryIndexOnceInEveryRound) {
  // Rounds of many short jobs, few jobs and none: the calls a round hands out
  // are all made, once each, before it returns; and a crew with no helpers
  // does them on the calling thread.
  for (int helpers : {0, 1, 3}) {
    ts::compose::Crew crew(helpers);
    EXPECT_EQ(crew.helpers(), helpers);
    std::vector<std::atomic<int>> done(500);
    struct Round {
      std::vector<std::atomic<int>>* done;
    } round{&done};
    for (int r = 0; r < 200; ++r) {
      const int count = r % 3 == 0 ? 500 : r % 3 == 1 ? 2 : 0;
      crew.run(
          count, [](void* c, int i) { (*static_cast<Round*>(c)->done)[static_cast<std::size_t>(i)].fetch_add(1); },
          &round);
    }
    // Rounds 0, 3, ... ran all 500; rounds 1, 4, ... the first two.
    for (std::size_t i = 0; i < done.size(); ++i)
      EXPECT_EQ(done[i].load(), i < 2 ? 134 : 67) << "index " << i << ", " << helpers << " helpers";
  }
}

}  // namespace
