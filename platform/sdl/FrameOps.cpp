/*
 * Finds which parts of the screen differ between two recorded frames. between() compares the lists
 * of drawings and gives the reach of those that changed, join() reduces such boxes to a few that
 * do not overlap, and takeInCopies() widens them round stretched or turned copies, calling join()
 * again after each pass that grew one. Boxes are rounded up rather than down, because one too
 * small would leave stale pixels on the screen.
 */
#include "FrameOps.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

long area(const SDL_Rect& r) {
  return static_cast<long>(r.w) * r.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect u;
  SDL_UnionRect(&a, &b, &u);
  return u;
}

// Boxes this many or more are taken as a change of the whole screen (a
// scrolled level moves every piece of its floor).
constexpr std::size_t MANY = 64;
// A result covering more than this share of the screen is the whole screen.
constexpr double MOST_OF_SCREEN = 0.7;

}  // namespace

// A bitmap's changed content shows only through a new serial in `bitmap`, as the pixel and texture
// pointers are not compared.
bool FrameOp::sameDrawing(const FrameOp& o) const {
  return kind == o.kind && copy == o.copy && turned == o.turned && alpha == o.alpha && flip == o.flip &&
         colour == o.colour && bitmap == o.bitmap && turn == o.turn && sameRect(from, o.from) && sameRect(to, o.to) &&
         dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && angle == o.angle;
}

SDL_Rect FrameOp::reach(int screenW, int screenH) const {
  switch (kind) {
    case Kind::Pixels:
    case Kind::Fill:
    case Kind::Turned:
      return to;
    case Kind::Clear:
      return SDL_Rect{0, 0, screenW, screenH};
    case Kind::Copy:
      break;
  }
  double x0 = dst.x, y0 = dst.y, x1 = dst.x + dst.w, y1 = dst.y + dst.h;
  if (turned) {
    // Turned about its centre: within the circle round its corners.
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = std::hypot(dst.w, dst.h) / 2;
    x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
  }
  // A pixel of margin: SDL rounds the stretched edges its own way.
  const int left = static_cast<int>(std::floor(x0)) - 2, top = static_cast<int>(std::floor(y0)) - 2;
  // A dst 20.5 wide at x = 10.25 spans 10.25 to 30.75, so the box runs from 8 to 33.
  const int right = static_cast<int>(std::ceil(x1)) + 2, bottom = static_cast<int>(std::ceil(y1)) + 2;
  return SDL_Rect{left, top, right - left, bottom - top};
}

namespace damage {

std::vector<SDL_Rect> between(const std::vector<FrameOp>& before, const std::vector<FrameOp>& now, int w, int h) {
  std::vector<SDL_Rect> boxes;
  const std::size_t shorter = std::min(before.size(), now.size());
  std::size_t head = 0;
  while (head < shorter && before[head].sameDrawing(now[head])) ++head;
  if (head == before.size() && head == now.size()) return boxes;
  // The common end may not reach into the common beginning: from [A, A] to [A], head is 1 and tail
  // stays 0, which leaves the second A as the one drawing removed.
  std::size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail].sameDrawing(now[now.size() - 1 - tail])) ++tail;
  const std::size_t beforeEnd = before.size() - tail, nowEnd = now.size() - tail;
  const SDL_Rect screen{0, 0, w, h};
  auto add = [&](const FrameOp& op) {
    const SDL_Rect r = op.reach(w, h);
    SDL_Rect on;
    if (SDL_IntersectRect(&r, &screen, &on)) boxes.push_back(on);
  };
  if (beforeEnd - head == nowEnd - head) {
    // The same number of drawings between: only the pairs that differ.
    for (std::size_t i = head; i < nowEnd; ++i)
      if (!before[i].sameDrawing(now[i])) add(before[i]), add(now[i]);
  } else {
    for (std::size_t i = head; i < beforeEnd; ++i) add(before[i]);
    for (std::size_t i = head; i < nowEnd; ++i) add(now[i]);
  }
  // An empty result is kept for identical lists; join() drops this empty box.
  if (boxes.empty()) boxes.push_back(SDL_Rect{0, 0, 0, 0});  // changed, though off screen
  return boxes;
}

void join(std::vector<SDL_Rect>& boxes, std::size_t most, int w, int h) {
  std::erase_if(boxes, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
  if (boxes.empty()) return;
  const SDL_Rect screen{0, 0, w, h};
  if (boxes.size() >= MANY) {
    boxes = {screen};
    return;
  }
  // Overlapping boxes first, until none overlaps another.
  for (bool joined = true; joined;) {
    // Each pass makes at most one join and starts over, since the larger box may now overlap one
    // already checked. Every join removes a box, so the loop ends.
    joined = false;
    for (std::size_t i = 0; i < boxes.size() && !joined; ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        if (SDL_HasIntersection(&boxes[i], &boxes[j])) {
          boxes[i] = unite(boxes[i], boxes[j]);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
    // Past `most`, the pair whose box adds the least; it may overlap others.
    if (!joined && boxes.size() > std::max<std::size_t>(most, 1)) {
      std::size_t bi = 0, bj = 1;
      long best = -1;
      for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const long added = area(unite(boxes[i], boxes[j])) - area(boxes[i]) - area(boxes[j]);
          // No two boxes overlap here, so the added area cannot be negative and -1 can mean no
          // pair yet.
          if (best < 0 || added < best) best = added, bi = i, bj = j;
        }
      boxes[bi] = unite(boxes[bi], boxes[bj]);
      // bj is greater than bi, so erasing it leaves the joined box in its place.
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
      joined = true;
    }
  }
  long covered = 0;
  for (const SDL_Rect& r : boxes) covered += area(r);
  // With no overlaps left the sum is the true area: on 1000 x 500, boxes of more than 350000
  // pixels in all become the screen.
  if (static_cast<double>(covered) > MOST_OF_SCREEN * static_cast<double>(area(screen))) boxes = {screen};
}

void takeInCopies(std::vector<SDL_Rect>& boxes, const std::vector<FrameOp>& ops, std::size_t most, int w, int h) {
  const SDL_Rect screen{0, 0, w, h};
  // Repeats until a pass changes nothing, because a grown or joined box may reach a copy it missed
  // before. A Clear reaches the whole output, so a box that meets it grows to the whole screen.
  for (bool grown = true; grown;) {
    grown = false;
    for (const FrameOp& op : ops) {
      if (op.kind != FrameOp::Kind::Copy && op.kind != FrameOp::Kind::Clear) continue;
      const SDL_Rect r = op.reach(w, h);
      SDL_Rect on;
      if (!SDL_IntersectRect(&r, &screen, &on)) continue;
      for (SDL_Rect& box : boxes) {
        SDL_Rect both;
        if (!SDL_IntersectRect(&box, &on, &both)) continue;
        const SDL_Rect u = unite(box, on);
        if (sameRect(u, box)) continue;
        box = u;
        grown = true;
      }
    }
    if (grown) join(boxes, most, w, h);
  }
}

}  // namespace damage

}  // namespace ts
