#pragma once
// Draws art with cairo: the shapes of an art class in one frame, text in a box
// with the game's font (DejaVu Sans, regular and bold), images from assets/, and
// whole subtrees of the display tree. Everything is drawn in the current user
// space of the cairo context, so the caller chooses the raster scale.
#include <map>
#include <mutex>
#include <string>

#include "../ArtLibrary.h"
#include "TextLayout.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ts {

class Graphic;

class ArtPainter {
 public:
  ArtPainter() = default;
  ~ArtPainter();
  ArtPainter(const ArtPainter&) = delete;
  ArtPainter& operator=(const ArtPainter&) = delete;

  // The shapes of `art` that are drawn in `frame`, bottom first, with every
  // shape's alpha multiplied by `alpha`.
  void drawShapes(cairo_t* cr, const ArtClass& art, int frame, double alpha);
  // Text aligned left, centred or right in the box and centred vertically.
  // Lines break at '\n'; in a box at least two lines tall, long lines also
  // break between words to fit the box's width.
  void drawText(cairo_t* cr, const TextStyle& style, const std::string& text, double alpha);
  // The graphic's own drawing (shapes or text), then its visible children,
  // each in its own transform, alpha multiplied down the tree. The graphic's
  // own transform is not applied.
  void drawTree(cairo_t* cr, const Graphic& g, double alpha);
  // The graphic's own drawing only.
  void drawOwn(cairo_t* cr, const Graphic& g, double alpha);

 private:
  void drawShape(cairo_t* cr, const Shape& s, double alpha);
  void drawImage(cairo_t* cr, const Shape& s, double alpha);
  // A decoded image, or nullptr when the file cannot be read (reported once).
  cairo_surface_t* image(const std::string& file);

  std::mutex imagesLock_;                           // a large picture may be painted on several threads at once
  std::map<std::string, cairo_surface_t*> images_;  // owned, nullptr for files that failed
};

}  // namespace ts
