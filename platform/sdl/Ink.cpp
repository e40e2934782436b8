/*
 * Works out how to draw a bitmap with few copies, fills and blends, and which part of the screen
 * it leaves bare. spansOfPixels() classes the pixels by cell, then gives either one span or the
 * rectangles that spansOf() joins from those cells. uncovered() takes such spans with a position
 * on the screen and does a similar row-by-row joining over the cells that no opaque span covers.
 */
#include "Ink.h"

#include <algorithm>
#include <cstddef>

namespace ts::ink {

std::vector<Cell> sortIntoCells(const unsigned char* data, int w, int h, int stride, int cellsX) {
  std::vector<Cell> cells(static_cast<std::size_t>(cellsX) * static_cast<std::size_t>((h + CELL - 1) / CELL));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    Cell* cellRow = cells.data() + static_cast<std::size_t>(y / CELL) * cellsX;
    const bool firstRow = y % CELL == 0;
    for (int cx = 0; cx < cellsX; ++cx) {
      // Whole cells at a time: the AND and OR of the pixels tell all three
      // kinds, and whether the row is one colour.
      const int from = cx * CELL, to = std::min(w, from + CELL);
      std::uint32_t all = 0xffffffffu, any = 0;
      for (int x = from; x < to; ++x) all &= row[x], any |= row[x];
      std::uint8_t ink = 0;
      // The AND has alpha 255 only if every pixel has it, the OR alpha 0 only if every pixel does;
      // just a mixed run needs the slower loop.
      if ((all >> 24) == 255) {
        ink = SOLID;
      } else if ((any >> 24) == 0) {
        ink = CLEAR;
      } else {
        for (int x = from; x < to && ink != (CLEAR | SOLID | PARTIAL); ++x) {
          const std::uint32_t a = row[x] >> 24;
          ink |= a == 0 ? CLEAR : a == 255 ? SOLID : PARTIAL;
        }
      }
      Cell& cell = cellRow[cx];
      cell.ink |= ink;
      // The cell's first pixel is the colour later rows are held to. all == any means this row's
      // pixels are equal, and one differing row clears uniform for good.
      if (firstRow) cell.colour = row[from];
      cell.uniform = cell.uniform && ink == SOLID && all == any && row[from] == cell.colour;
    }
  }
  return cells;
}

std::vector<Span> spansOf(const std::vector<Cell>& cells, int cellsX, int w, int h) {
  // 0 clear, 1 translucent in part, 2 opaque, 3 one opaque colour.
  auto kind = [&](std::size_t i) {
    const Cell& c = cells[i];
    return c.ink == CLEAR ? 0 : c.ink != SOLID ? 1 : c.uniform ? 3 : 2;
  };
  auto sameKind = [&](std::size_t i, std::size_t j) {
    const int k = kind(i);
    return k == kind(j) && (k != 3 || cells[i].colour == cells[j].colour);
  };
  struct Run {
    int from, to, kind;
    std::uint32_t colour;
    // An index, since the spans may move in memory as the vector grows.
    std::size_t span;
  };
  std::vector<Span> spans;
  std::vector<Run> above, here;
  const int cellsY = static_cast<int>(cells.size()) / cellsX;
  for (int cy = 0; cy < cellsY; ++cy) {
    here.clear();
    const std::size_t row = static_cast<std::size_t>(cy) * cellsX;
    const int top = cy * CELL, height = std::min(CELL, h - top);
    for (int cx = 0; cx < cellsX;) {
      const int k = kind(row + cx);
      const std::uint32_t colour = k == 3 ? cells[row + cx].colour : 0;
      int end = cx + 1;
      while (end < cellsX && sameKind(row + cx, row + end)) ++end;
      if (k != 0) {
        // Only a run with the same ends, kind and colour may be extended, or the span would no
        // longer be one rectangle drawn one way. `above` holds just the previous row, so a clear
        // gap starts a new span.
        auto same = std::find_if(above.begin(), above.end(), [&](const Run& r) {
          return r.from == cx && r.to == end && r.kind == k && r.colour == colour;
        });
        if (same != above.end()) {
          spans[same->span].rect.h += height;
          here.push_back(*same);
        } else {
          const int left = cx * CELL;
          // Cut to the bitmap: with w = 150, cells 3 and 4 give left 96 and a width of 54, not 64.
          spans.push_back(Span{PixelRect{left, top, std::min(end * CELL, w) - left, height}, k >= 2, k == 3, colour});
          here.push_back(Run{cx, end, k, colour, spans.size() - 1});
        }
      }
      cx = end;
    }
    std::swap(above, here);
  }
  return spans;
}

std::vector<Span> spansOfPixels(const unsigned char* data, int w, int h, int stride) {
  const int cellsX = (w + CELL - 1) / CELL;
  const std::vector<Cell> cells = sortIntoCells(data, w, h, stride, cellsX);
  // The limit is 16384 pixels, so 100 x 160 stays one span and 200 x 100 goes by cells. A single
  // translucent pixel makes the one span blended, and uniform stays false even for one colour.
  if (w * h <= WHOLE_AREA) {
    bool opaque = true;
    for (const Cell& c : cells) opaque = opaque && c.ink == SOLID;
    return {Span{PixelRect{0, 0, w, h}, opaque}};
  }
  return spansOf(cells, cellsX, w, h);
}

void uncovered(const std::vector<Span>& spans, int x, int y, int w, int h, std::vector<std::uint8_t>& cells,
               std::vector<PixelRect>& out) {
  out.clear();
  if (w <= 0 || h <= 0) return;
  // Cell column i covers [left + i * CELL, left + (i + 1) * CELL) of the
  // screen, cut to it; the same for rows.
  const int ox = ((x % CELL) + CELL) % CELL, oy = ((y % CELL) + CELL) % CELL;
  const int left = ox > 0 ? ox - CELL : 0, top = oy > 0 ? oy - CELL : 0;
  const int cols = (w - left + CELL - 1) / CELL, rows = (h - top + CELL - 1) / CELL;
  auto colFrom = [&](int i) { return std::max(0, left + i * CELL); };
  auto colTo = [&](int i) { return std::min(w, left + (i + 1) * CELL); };
  auto rowFrom = [&](int j) { return std::max(0, top + j * CELL); };
  auto rowTo = [&](int j) { return std::min(h, top + (j + 1) * CELL); };
  cells.assign(static_cast<std::size_t>(cols) * rows, 0);
  for (const Span& s : spans) {
    if (!s.opaque) continue;
    const int l = std::max(0, x + s.rect.x), t = std::max(0, y + s.rect.y);
    const int r = std::min(w, x + s.rect.x + s.rect.w), b = std::min(h, y + s.rect.y + s.rect.h);
    if (l >= r || t >= b) continue;
    for (int j = (t - top) / CELL; j <= (b - 1 - top) / CELL; ++j) {
      // Compared with the cell as cut by the screen, so one half off the edge can still count as
      // covered. A cell covered only in part stays uncovered, which gives too much area rather
      // than too little.
      if (rowFrom(j) < t || rowTo(j) > b) continue;
      for (int i = (l - left) / CELL; i <= (r - 1 - left) / CELL; ++i)
        if (colFrom(i) >= l && colTo(i) <= r) cells[static_cast<std::size_t>(j) * cols + i] = 1;
    }
  }
  // Runs of uncovered cells along each row, joined with the same run of the
  // row above.
  std::vector<std::size_t> above, here;  // rectangles reaching the row's top, its bottom
  for (int j = 0; j < rows; ++j) {
    here.clear();
    for (int i = 0; i < cols;) {
      if (cells[static_cast<std::size_t>(j) * cols + i]) {
        ++i;
        continue;
      }
      int end = i + 1;
      while (end < cols && !cells[static_cast<std::size_t>(j) * cols + end]) ++end;
      const PixelRect run{colFrom(i), rowFrom(j), colTo(end - 1) - colFrom(i), rowTo(j) - rowFrom(j)};
      // Rectangles in `above` end at this row's top, so matching x and width is enough to lengthen
      // one.
      auto same = std::find_if(above.begin(), above.end(),
                               [&](std::size_t k) { return out[k].x == run.x && out[k].w == run.w; });
      if (same != above.end()) {
        out[*same].h += run.h;
        here.push_back(*same);
      } else {
        out.push_back(run);
        here.push_back(out.size() - 1);
      }
      i = end;
    }
    std::swap(above, here);
  }
}

}  // namespace ts::ink
