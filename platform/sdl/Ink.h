#pragma once
// Where a bitmap's ink is. A bitmap's premultiplied pixels are sorted into
// cells of CELL x CELL by their alpha (none drawn, all opaque, or some of each
// or translucent), and the cells with ink joined into as few rectangles as
// possible, the spans: each drawn with one copy (opaque), one fill (one opaque
// colour, a stretch of bare floor) or one blend. Pure functions of the pixels.
#include <cstdint>
#include <vector>

namespace ts::ink {

constexpr int CELL = 32;               // side of a cell, pixels
constexpr int WHOLE_AREA = 128 * 128;  // bitmaps up to this many pixels are one span

// What the pixels of a cell are.
enum CellInk : std::uint8_t { CLEAR = 1, SOLID = 2, PARTIAL = 4 };

// What a cell holds (CellInk bits), and its colour when all its pixels are one
// opaque colour.
struct Cell {
  std::uint8_t ink = 0;
  bool uniform = true;
  std::uint32_t colour = 0;
};

// A rectangle of a bitmap's pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  long area() const { return static_cast<long>(w) * h; }
  bool operator==(const PixelRect&) const = default;
};

// A part of a bitmap drawn with one copy: opaque (copied) or not (blended).
struct Span {
  PixelRect rect;
  bool opaque = false;
  bool uniform = false;  // every pixel is `colour` (opaque): filled, not copied
  std::uint32_t colour = 0;
};

// The cells of w x h premultiplied ARGB pixels (rows `stride` bytes apart),
// row by row, cellsX = ceil(w / CELL) to a row.
std::vector<Cell> sortIntoCells(const unsigned char* data, int w, int h, int stride, int cellsX);

// The cells with ink, as few rectangles: runs of cells of one kind along each
// row of cells, joined with the same run of the rows below.
std::vector<Span> spansOf(const std::vector<Cell>& cells, int cellsX, int w, int h);

// The spans of a bitmap: one span, opaque or not, for a bitmap of up to
// WHOLE_AREA pixels (one copy is cheaper than several); otherwise the cells
// joined.
std::vector<Span> spansOfPixels(const unsigned char* data, int w, int h, int stride);

// The pixels of a w x h screen that the opaque spans of a bitmap drawn with
// its top-left corner at (x, y) leave uncovered, as rectangles (into `out`;
// `cells` is scratch): the screen is taken in cells on the bitmap's own grid,
// and a cell that its opaque spans do not cover whole is uncovered.
void uncovered(const std::vector<Span>& spans, int x, int y, int w, int h, std::vector<std::uint8_t>& cells,
               std::vector<PixelRect>& out);

}  // namespace ts::ink
