// Where a bitmap's ink is: pixels sorted into cells by their alpha, the cells
// joined into spans that cover every drawn pixel exactly once and nothing
// clear, each span of one kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/Ink.h"

namespace {

using ts::ink::CELL;
using ts::ink::Span;

constexpr std::uint32_t OPAQUE_GREY = 0xff808080u, OPAQUE_RED = 0xffff0000u, HALF_RED = 0x80800000u;

// w x h premultiplied pixels, clear.
struct Picture {
  int w, h;
  std::vector<std::uint32_t> px;
  Picture(int w, int h) : w(w), h(h), px(static_cast<std::size_t>(w) * h, 0) {}
  void fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px[static_cast<std::size_t>(y) * w + x] = c;
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(px.data()); }
  int stride() const { return w * 4; }
  int cellsX() const { return (w + CELL - 1) / CELL; }
};

TEST(Ink, EachCellIsSortedByTheAlphaOfItsPixels) {
  struct Case {
    const char* what;
    std::uint32_t first, rest;  // pixel (0, 0) and every other pixel of the cell
    std::uint8_t ink;
    bool uniform;
  } cases[] = {
      {"clear", 0, 0, ts::ink::CLEAR, false},
      {"one opaque colour", OPAQUE_GREY, OPAQUE_GREY, ts::ink::SOLID, true},
      {"two opaque colours", OPAQUE_RED, OPAQUE_GREY, ts::ink::SOLID, false},
      {"translucent", HALF_RED, HALF_RED, ts::ink::PARTIAL, false},
      {"a dot of ink on clear", OPAQUE_RED, 0, ts::ink::CLEAR | ts::ink::SOLID, false},
      {"opaque with a translucent pixel", HALF_RED, OPAQUE_GREY, ts::ink::SOLID | ts::ink::PARTIAL, false},
  };
  for (const Case& c : cases) {
    // The second cell of the row holds the case; the first stays clear.
    Picture p(2 * CELL, CELL);
    p.fill(CELL, 0, 2 * CELL, CELL, c.rest);
    p.px[CELL] = c.first;
    const auto cells = ts::ink::sortIntoCells(p.data(), p.w, p.h, p.stride(), p.cellsX());
    ASSERT_EQ(cells.size(), 2u) << c.what;
    EXPECT_EQ(cells[0].ink, ts::ink::CLEAR) << c.what;
    EXPECT_EQ(cells[1].ink, c.ink) << c.what;
    EXPECT_EQ(cells[1].uniform, c.uniform) << c.what;
    if (c.uniform) {
      EXPECT_EQ(cells[1].colour, c.first) << c.what;
    }
  }
}

TEST(Ink, CellsAtTheRightAndBottomEdgesHoldOnlyThePicturesPixels) {
  // 40 x 40: the last column and row of cells are 8 pixels wide or high.
  Picture p(CELL + 8, CELL + 8);
  p.fill(0, 0, p.w, p.h, OPAQUE_GREY);
  const auto cells = ts::ink::sortIntoCells(p.data(), p.w, p.h, p.stride(), p.cellsX());
  ASSERT_EQ(cells.size(), 4u);
  for (const auto& c : cells) {
    EXPECT_EQ(c.ink, ts::ink::SOLID);
    EXPECT_TRUE(c.uniform);
  }
  const auto spans = ts::ink::spansOf(cells, p.cellsX(), p.w, p.h);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].rect, (ts::ink::PixelRect{0, 0, p.w, p.h}));
}

// The kind of a pixel as a span must draw it: 0 clear (no span), 1 blended,
// 2 copied, 3 filled.
int kindOf(const Span& s) {
  return !s.opaque ? 1 : s.uniform ? 3 : 2;
}

TEST(Ink, SpansCoverEveryCellWithInkOnceAndNothingClear) {
  // Pictures of 7 x 5 cells (the last ones cut short), each cell clear, one of
  // two opaque colours, opaque with a pattern, or translucent.
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    Picture p(7 * CELL - 5, 5 * CELL - 9);
    std::vector<int> kinds(35);
    for (int cy = 0; cy < 5; ++cy)
      for (int cx = 0; cx < 7; ++cx) {
        const int k = static_cast<int>(random() % 5);
        kinds[cy * 7 + cx] = k;
        const int x0 = cx * CELL, y0 = cy * CELL, x1 = std::min(p.w, x0 + CELL), y1 = std::min(p.h, y0 + CELL);
        if (k == 1) p.fill(x0, y0, x1, y1, HALF_RED);
        if (k == 2) p.fill(x0, y0, x1, y1, OPAQUE_RED), p.px[static_cast<std::size_t>(y0) * p.w + x0] = OPAQUE_GREY;
        if (k == 3) p.fill(x0, y0, x1, y1, OPAQUE_GREY);
        if (k == 4) p.fill(x0, y0, x1, y1, OPAQUE_RED);
      }
    const auto cells = ts::ink::sortIntoCells(p.data(), p.w, p.h, p.stride(), p.cellsX());
    const auto spans = ts::ink::spansOf(cells, p.cellsX(), p.w, p.h);
    // Which span covers each pixel.
    std::vector<int> cover(p.px.size(), -1);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const auto& r = spans[i].rect;
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= p.w && r.y + r.h <= p.h) << "round " << round;
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
          int& c = cover[static_cast<std::size_t>(y) * p.w + x];
          EXPECT_EQ(c, -1) << "pixel " << x << "," << y << " in two spans, round " << round;
          c = static_cast<int>(i);
        }
    }
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) {
        const int k = kinds[(y / CELL) * 7 + x / CELL];
        const int c = cover[static_cast<std::size_t>(y) * p.w + x];
        const int expected = k == 0 ? 0 : k == 1 ? 1 : k == 2 ? 2 : 3;
        const int got = c < 0 ? 0 : kindOf(spans[c]);
        ASSERT_EQ(got, expected) << "pixel " << x << "," << y << ", round " << round;
        if (got == 3) {
          ASSERT_EQ(spans[c].colour, p.px[static_cast<std::size_t>(y) * p.w + x]);
        }
      }
  }
}

TEST(Ink, RunsOfTheSameCellsInRowsBelowJoinIntoOneSpan) {
  // An opaque block of 3 x 4 cells over a translucent strip one cell high.
  Picture p(4 * CELL, 5 * CELL);
  p.fill(CELL, 0, 4 * CELL, 4 * CELL, OPAQUE_GREY);
  p.fill(0, 4 * CELL, 4 * CELL, 5 * CELL, HALF_RED);
  const auto spans = ts::ink::spansOfPixels(p.data(), p.w, p.h, p.stride());
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].rect, (ts::ink::PixelRect{CELL, 0, 3 * CELL, 4 * CELL}));
  EXPECT_TRUE(spans[0].opaque && spans[0].uniform);
  EXPECT_EQ(spans[0].colour, OPAQUE_GREY);
  EXPECT_EQ(spans[1].rect, (ts::ink::PixelRect{0, 4 * CELL, 4 * CELL, CELL}));
  EXPECT_FALSE(spans[1].opaque);
}

TEST(Ink, ASmallBitmapIsOneSpanOpaqueOnlyWhenEveryPixelIs) {
  Picture p(100, 60);  // under WHOLE_AREA
  p.fill(0, 0, p.w, p.h, OPAQUE_RED);
  auto spans = ts::ink::spansOfPixels(p.data(), p.w, p.h, p.stride());
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].rect, (ts::ink::PixelRect{0, 0, 100, 60}));
  EXPECT_TRUE(spans[0].opaque);
  p.px.back() = HALF_RED;  // the last pixel
  spans = ts::ink::spansOfPixels(p.data(), p.w, p.h, p.stride());
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_FALSE(spans[0].opaque);
}

// The first drawing of a frame (the level's floor) spares the clearing
// where its opaque spans land: every other pixel of the screen is cleared, once,
// and a cell of the bitmap's grid that opaque spans cover whole is not.
TEST(Ink, TheScreenIsClearedWhereTheOpaqueSpansLeaveItUncovered) {
  Picture p(300, 200);  // clear border, opaque floor with a translucent patch and a clear hole
  p.fill(3, 5, 290, 196, OPAQUE_GREY);
  p.fill(100, 70, 140, 90, HALF_RED);
  p.fill(200, 40, 230, 120, 0);
  const std::vector<Span> spans = ts::ink::spansOfPixels(p.data(), p.w, p.h, p.stride());
  std::vector<std::uint8_t> scratch;
  std::vector<ts::ink::PixelRect> out;
  struct Place {
    int x, y, w, h;
  } places[] = {{0, 0, 300, 200}, {-37, -21, 160, 120}, {13, 7, 320, 240}, {-250, -150, 100, 80}, {400, 0, 90, 60}};
  for (const Place& at : places) {
    ts::ink::uncovered(spans, at.x, at.y, at.w, at.h, scratch, out);
    std::vector<int> cleared(static_cast<std::size_t>(at.w) * at.h, 0), opaque(cleared.size(), 0);
    for (const auto& r : out)
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
          ASSERT_TRUE(x >= 0 && y >= 0 && x < at.w && y < at.h) << "cleared off the screen";
          ++cleared[static_cast<std::size_t>(y) * at.w + x];
        }
    for (const Span& s : spans)
      if (s.opaque)
        for (int y = std::max(0, at.y + s.rect.y); y < std::min(at.h, at.y + s.rect.y + s.rect.h); ++y)
          for (int x = std::max(0, at.x + s.rect.x); x < std::min(at.w, at.x + s.rect.x + s.rect.w); ++x)
            opaque[static_cast<std::size_t>(y) * at.w + x] = 1;
    int missed = 0, twice = 0, spared = 0;
    for (std::size_t i = 0; i < cleared.size(); ++i) {
      missed += !opaque[i] && cleared[i] == 0;
      twice += cleared[i] > 1;
      spared += opaque[i] && cleared[i] == 0;
    }
    EXPECT_EQ(missed, 0) << "uncovered pixels left as they were, at " << at.x << ", " << at.y;
    EXPECT_EQ(twice, 0) << "pixels cleared twice";
    long opaqueOnScreen = 0;
    for (int o : opaque) opaqueOnScreen += o;
    // All but the opaque spans' edge cells are spared.
    EXPECT_GE(spared, opaqueOnScreen - 4L * CELL * (at.w + at.h)) << at.x << ", " << at.y;
  }
  ts::ink::uncovered(spans, -32, -32, 64, 160, scratch, out);
  EXPECT_TRUE(out.empty()) << "a screen inside the floor is not cleared at all";
}

}  // namespace
