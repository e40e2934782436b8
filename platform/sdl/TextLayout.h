#pragma once
// Text in the game's font (DejaVu Sans, regular and bold) with cairo: the font
// faces, loaded once for the whole run, and the layout of a text into the lines
// of its box. The painter draws the lines; this only chooses and measures.
#include <string>
#include <vector>

#include "../ArtLibrary.h"

typedef struct _cairo cairo_t;

namespace ts {

// Where a piece of text goes and how it looks.
struct TextStyle {
  Rect box;
  double fontSize = 16;
  bool bold = false;
  TextAlign align = TextAlign::Left;
  Color color;
};

// Sets the style's face and size on `cr`, with unhinted metrics, so the
// layout is the same at every raster scale.
void selectFont(cairo_t* cr, const TextStyle& style);
// The text's lines: it breaks at '\n'; in a box at least two lines tall, long
// lines also break between words to fit the box's width. The font must be
// selected first.
std::vector<std::string> layoutLines(cairo_t* cr, const TextStyle& style, const std::string& text, double lineHeight);
// How far the text advances the pen, in user units.
double advance(cairo_t* cr, const std::string& text);

}  // namespace ts
