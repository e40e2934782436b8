#include "TextLayout.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iostream>
#include <list>
#include <sstream>

#include "../DataFiles.h"

namespace ts {

namespace {

// The two faces of the game's font, loaded once for the whole run: from the
// game's data where it carries the font (phone packages), else from the
// system's copy (the desktop; Debian's fonts-dejavu-core). When a font cannot
// be read, cairo's own sans-serif face stands in.
class Fonts {
 public:
  static Fonts& instance() {
    static Fonts fonts;
    return fonts;
  }
  cairo_font_face_t* face(bool bold) const { return bold ? bold_ : regular_; }

 private:
  Fonts() {
    if (FT_Init_FreeType(&library_) != 0) {
      std::cerr << "tightspot: cannot start FreeType; using a fallback font\n";
      library_ = nullptr;
    }
    regular_ = load("fonts/DejaVuSans.ttf", TIGHTSPOT_FONT, false);
    bold_ = load("fonts/DejaVuSans-Bold.ttf", TIGHTSPOT_FONT_BOLD, true);
  }
  // Kept for the whole run: cairo's font caches may refer to the faces until exit.
  ~Fonts() = default;

  cairo_font_face_t* load(const std::string& dataName, const char* systemPath, bool bold) {
    FT_Face ftFace = nullptr;
    std::string path = systemPath;
    int opened = -1;
    if (library_ && dataFiles().has(dataName)) {
      path = (dataFiles().root() / dataName).string();
      if (auto bytes = dataFiles().read(dataName)) {
        // FreeType reads the face from this memory for as long as it lives.
        fontBytes_.push_back(std::move(*bytes));
        const std::string& b = fontBytes_.back();
        opened = FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(b.data()),
                                    static_cast<FT_Long>(b.size()), 0, &ftFace);
      }
    } else if (library_) {
      opened = FT_New_Face(library_, systemPath, 0, &ftFace);
    }
    if (opened == 0) {
      cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
      static cairo_user_data_key_t key;
      // The FreeType face lives as long as cairo's face.
      cairo_font_face_set_user_data(face, &key, ftFace, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
      return face;
    }
    std::cerr << "tightspot: cannot read font '" << path << "'; using a fallback font\n";
    return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }

  FT_Library library_ = nullptr;
  std::list<std::string> fontBytes_;  // the faces read from the data; they never move
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
};

}  // namespace

void selectFont(cairo_t* cr, const TextStyle& style) {
  cairo_set_font_face(cr, Fonts::instance().face(style.bold));
  cairo_set_font_size(cr, style.fontSize);
  // Unhinted metrics: the layout is the same at every raster scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double advance(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

namespace {

// Splits a paragraph into lines no wider than `width`, breaking between words;
// a single word wider than the box keeps a line of its own.
void wrapParagraph(cairo_t* cr, const std::string& paragraph, double width, std::vector<std::string>& out) {
  std::istringstream words(paragraph);
  std::string word, line;
  bool any = false;
  while (words >> word) {
    any = true;
    std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && advance(cr, candidate) > width) {
      out.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  out.push_back(any ? line : std::string());
}

}  // namespace

std::vector<std::string> layoutLines(cairo_t* cr, const TextStyle& style, const std::string& text, double lineHeight) {
  const bool wraps = style.box.height >= 2 * lineHeight;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (wraps)
      wrapParagraph(cr, paragraph, style.box.width, lines);
    else
      lines.push_back(paragraph);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace ts
