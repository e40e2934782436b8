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
        auto same = std::find_if(above.begin(), above.end(), [&](const Run& r) {
          return r.from == cx && r.to == end && r.kind == k && r.colour == colour;
        });
        if (same != above.end()) {
          spans[same->span].rect.h += height;
          here.push_back(*same);
        } else {
          const int left = cx * CELL;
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
  if (w * h <= WHOLE_AREA) {
    bool opaque = true;
    for (const Cell& c : cells) opaque = opaque && c.ink == SOLID;
    return {Span{PixelRect{0, 0, w, h}, opaque}};
  }
  return spansOf(cells, cellsX, w, h);
}

const Span* largestOpaque(const std::vector<Span>& spans) {
  const Span* best = nullptr;
  for (const Span& s : spans)
    if (s.opaque && (!best || s.rect.area() > best->rect.area())) best = &s;
  return best;
}

}  // namespace ts::ink
