#include "ArtPainter.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <list>
#include <sstream>
#include <vector>

#include "../DataFiles.h"
#include "../Graphic.h"
#include "../Picture.h"
#include "TextLayout.h"

namespace ts {

namespace {

// --- paints and paths -------------------------------------------------------

// Sets the paint, faded by `alpha`, as the source; false for no paint.
bool setSource(cairo_t* cr, const Paint& paint, double alpha = 1) {
  cairo_pattern_t* p = nullptr;
  switch (paint.kind) {
    case Paint::Kind::None:
      return false;
    case Paint::Kind::Solid:
      cairo_set_source_rgba(cr, paint.color.r, paint.color.g, paint.color.b, paint.color.a * alpha);
      return true;
    case Paint::Kind::Linear:
      p = cairo_pattern_create_linear(paint.x0, paint.y0, paint.x1, paint.y1);
      break;
    case Paint::Kind::Radial:
      p = cairo_pattern_create_radial(paint.x0, paint.y0, 0, paint.x0, paint.y0, std::max(paint.r, 1e-6));
      break;
  }
  for (const auto& s : paint.stops)
    cairo_pattern_add_color_stop_rgba(p, s.offset, s.color.r, s.color.g, s.color.b, s.color.a * alpha);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
  return true;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, std::abs(w) / 2, std::abs(h) / 2});
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  if (rx <= 0 || ry <= 0) return;  // a zero scale would put the context in an error state
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);  // the path stays where it was drawn
}

void svgPath(cairo_t* cr, const std::vector<PathCommand>& path) {
  for (const auto& c : path) {
    switch (c.op) {
      case 'M':
        cairo_move_to(cr, c.p[0].x, c.p[0].y);
        break;
      case 'L':
        cairo_line_to(cr, c.p[0].x, c.p[0].y);
        break;
      case 'Q': {
        // A quadratic segment is the cubic with controls 2/3 of the way to its control point.
        double x0 = c.p[0].x, y0 = c.p[0].y;
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        const Point q = c.p[0], e = c.p[1];
        cairo_curve_to(cr, x0 + 2.0 / 3 * (q.x - x0), y0 + 2.0 / 3 * (q.y - y0), e.x + 2.0 / 3 * (q.x - e.x),
                       e.y + 2.0 / 3 * (q.y - e.y), e.x, e.y);
        break;
      }
      case 'C':
        cairo_curve_to(cr, c.p[0].x, c.p[0].y, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y);
        break;
      case 'Z':
        cairo_close_path(cr);
        break;
      default:
        break;
    }
  }
}

// A screen stretched more one way than the other (a menu on a wide screen)
// stretches its art, but circles, rounded corners and the strokes round them,
// and text, keep their own proportions: they are drawn in a space of the
// smaller of the two scales, at the places the stretch gives them. Only for a
// transform that is a plain stretch (no turn, no mirror).
struct KeptRound {
  bool on = false;
  cairo_matrix_t stretched{};  // the user space as it came
  cairo_matrix_t uniform{};    // the same origin, one scale
  double kx = 1, ky = 1;       // stretched to uniform, along x and y
};

KeptRound keptRound(cairo_t* cr) {
  KeptRound k;
  cairo_get_matrix(cr, &k.stretched);
  const cairo_matrix_t& m = k.stretched;
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return k;
  if (std::abs(m.xx - m.yy) <= 1e-6 * std::max(m.xx, m.yy)) return k;
  const double scale = std::min(m.xx, m.yy);
  k.on = true;
  k.kx = m.xx / scale;
  k.ky = m.yy / scale;
  cairo_matrix_init(&k.uniform, scale, 0, 0, scale, m.x0, m.y0);
  return k;
}

bool keepsRound(const Shape& s) {
  return s.kind == Shape::Kind::Circle || (s.kind == Shape::Kind::Rect && s.radius > 0);
}

void buildPath(cairo_t* cr, const Shape& s) {
  cairo_new_path(cr);
  if (keepsRound(s)) {
    const KeptRound k = keptRound(cr);
    if (k.on) {
      cairo_set_matrix(cr, &k.uniform);
      if (s.kind == Shape::Kind::Circle)
        ellipse(cr, s.x * k.kx, s.y * k.ky, s.w, s.w);
      else
        roundedRect(cr, s.x * k.kx, s.y * k.ky, s.w * k.kx, s.h * k.ky, s.radius);
      cairo_set_matrix(cr, &k.stretched);  // the path stays where it was drawn
      return;
    }
  }
  switch (s.kind) {
    case Shape::Kind::Rect:
      roundedRect(cr, s.x, s.y, s.w, s.h, s.radius);
      break;
    case Shape::Kind::Circle:
      ellipse(cr, s.x, s.y, s.w, s.w);
      break;
    case Shape::Kind::Ellipse:
      ellipse(cr, s.x, s.y, s.w, s.h);
      break;
    case Shape::Kind::Polygon:
    case Shape::Kind::Line:
      for (std::size_t i = 0; i < s.points.size(); ++i)
        (i == 0 ? cairo_move_to : cairo_line_to)(cr, s.points[i].x, s.points[i].y);
      if (s.kind == Shape::Kind::Polygon && !s.points.empty()) cairo_close_path(cr);
      break;
    case Shape::Kind::Path:
      svgPath(cr, s.path);
      break;
    case Shape::Kind::Text:
    case Shape::Kind::Image:
      break;
  }
}

void setStrokeStyle(cairo_t* cr, const Shape& s) {
  cairo_set_line_width(cr, s.lineWidth);
  cairo_set_line_join(cr, s.roundCaps ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, s.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

bool strokes(const Shape& s) {
  return s.stroke.visible() && s.lineWidth > 0;
}

void fillAndStroke(cairo_t* cr, const Shape& s, double alpha = 1) {
  buildPath(cr, s);
  if (setSource(cr, s.fill, alpha)) cairo_fill_preserve(cr);
  if (s.lineWidth > 0 && setSource(cr, s.stroke, alpha)) {
    // A kept-round shape's stroke is as wide all round (its colours stay in
    // the stretched space, where the source was set).
    const KeptRound k = keepsRound(s) ? keptRound(cr) : KeptRound{};
    if (k.on) cairo_set_matrix(cr, &k.uniform);
    setStrokeStyle(cr, s);
    cairo_stroke_preserve(cr);
    if (k.on) cairo_set_matrix(cr, &k.stretched);
  }
  cairo_new_path(cr);
}

// Clips to the whole device pixels of the box the shape's fill and stroke
// cover, so a faded shape's group is no larger than the shape, and painting it
// back is a plain copy through a box.
void clipToShape(cairo_t* cr, const Shape& s) {
  buildPath(cr, s);
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  if (strokes(s)) {
    setStrokeStyle(cr, s);
    double sx0, sy0, sx1, sy1;
    cairo_stroke_extents(cr, &sx0, &sy0, &sx1, &sy1);
    x0 = std::min(x0, sx0), y0 = std::min(y0, sy0), x1 = std::max(x1, sx1), y1 = std::max(y1, sy1);
  }
  cairo_new_path(cr);
  BoundsBuilder device;
  for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x0, y1}, Point{x1, y1}}) {
    cairo_user_to_device(cr, &p.x, &p.y);
    device.add(p.x, p.y);
  }
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  cairo_identity_matrix(cr);
  const double left = std::floor(device.minX), top = std::floor(device.minY);
  cairo_rectangle(cr, left, top, std::ceil(device.maxX) - left, std::ceil(device.maxY) - top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &user);
}

TextStyle styleOf(const Shape& s) {
  return TextStyle{Rect{s.x, s.y, s.w, s.h}, s.fontSize, s.bold, s.align, s.textColor};
}
TextStyle styleOf(const TextFieldSpec& t) {
  return TextStyle{t.box, t.fontSize, t.bold, t.align, t.color};
}

cairo_surface_t* toCairo(SDL_Surface* loaded) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return nullptr;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
  cairo_surface_flush(img);
  unsigned char* dst = cairo_image_surface_get_data(img);
  const int dstStride = cairo_image_surface_get_stride(img);
  // Cairo keeps colours premultiplied by alpha.
  for (int y = 0; y < argb->h; ++y) {
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
    auto* out = reinterpret_cast<uint32_t*>(dst + y * dstStride);
    for (int x = 0; x < argb->w; ++x) {
      const Uint32 p = in[x];
      const Uint32 a = p >> 24;
      auto mul = [a](Uint32 c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (mul((p >> 16) & 0xff) << 16) | (mul((p >> 8) & 0xff) << 8) | mul(p & 0xff);
    }
  }
  cairo_surface_mark_dirty(img);
  SDL_FreeSurface(argb);
  return img;
}

// An image the art names, relative to the assets folder: a plain file beside
// an art library loaded from a directory (tests, tools), else a file of the
// game's data. Null when it cannot be read.
SDL_Surface* loadImage(const std::string& file, std::string& where) {
  const auto& root = Graphic::library().root();
  if (!root.empty()) {
    where = (root.parent_path() / file).string();
    return IMG_Load(where.c_str());
  }
  const std::string name = "assets/" + file;
  where = (dataFiles().root() / name).string();
  auto bytes = dataFiles().read(name);
  if (!bytes) return nullptr;
  return IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
}

}  // namespace

ArtPainter::~ArtPainter() {
  for (auto& [file, surface] : images_)
    if (surface) cairo_surface_destroy(surface);
}

void ArtPainter::drawShapes(cairo_t* cr, const ArtClass& art, int frame, double alpha) {
  for (const auto& s : art.shapes)
    if (s.inFrame(frame)) drawShape(cr, s, alpha);
}

void ArtPainter::drawShape(cairo_t* cr, const Shape& s, double alpha) {
  const double a = std::clamp(s.alpha * alpha, 0.0, 1.0);
  if (a <= 0) return;
  if (s.kind == Shape::Kind::Text) {
    drawText(cr, styleOf(s), s.text, a);
    return;
  }
  if (s.kind == Shape::Kind::Image) {
    drawImage(cr, s, a);
    return;
  }
  cairo_save(cr);
  if (a < 1 && s.fill.visible() && strokes(s)) {
    // Fill and stroke fade together, as one picture (where the stroke covers
    // the fill, the fill does not show through).
    clipToShape(cr, s);
    cairo_push_group(cr);
    fillAndStroke(cr, s);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, a);
  } else {
    // One paint: faded in its colours.
    fillAndStroke(cr, s, a);
  }
  cairo_restore(cr);
}

// Passes of shrinking a text to its box at most.
constexpr int MAX_FIT_PASSES = 6;

void ArtPainter::drawText(cairo_t* cr, const TextStyle& given, const std::string& text, double alpha) {
  if (text.empty() || given.fontSize <= 0) return;
  cairo_save(cr);
  // Stretched, the box stretches but the glyphs keep their proportions.
  TextStyle style = given;
  if (const KeptRound k = keptRound(cr); k.on) {
    cairo_set_matrix(cr, &k.uniform);
    style.box = Rect{given.box.x * k.kx, given.box.y * k.ky, given.box.width * k.kx, given.box.height * k.ky};
  }
  // A text too long for its box (a longer language, a long key name) is
  // drawn smaller until it fits, never cut: a few passes, as a wrapped text
  // takes other lines at another size.
  cairo_font_extents_t fe;
  double lineHeight = 0, blockHeight = 0;
  std::vector<std::string> lines;
  for (int pass = 0;; ++pass) {
    selectFont(cr, style);
    cairo_font_extents(cr, &fe);
    lineHeight = fe.height > 0 ? fe.height : fe.ascent + fe.descent;
    lines = layoutLines(cr, style, text, lineHeight);
    blockHeight = (lines.size() - 1) * lineHeight + fe.ascent + fe.descent;
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, advance(cr, line));
    double fit = 1;
    if (widest > style.box.width && widest > 0) fit = style.box.width / widest;
    if (lines.size() > 1 && blockHeight > style.box.height && blockHeight > 0)
      fit = std::min(fit, style.box.height / blockHeight);
    if (fit >= 1 || pass == MAX_FIT_PASSES) break;
    style.fontSize *= fit * 0.98;
  }
  double baseline = style.box.y + (style.box.height - blockHeight) / 2 + fe.ascent;
  cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a * alpha);
  for (const auto& line : lines) {
    double x = style.box.x;
    if (style.align != TextAlign::Left) {
      const double free = style.box.width - advance(cr, line);
      x += style.align == TextAlign::Center ? free / 2 : free;
    }
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, line.c_str());
    baseline += lineHeight;
  }
  cairo_new_path(cr);
  cairo_restore(cr);
}

cairo_surface_t* ArtPainter::image(const std::string& file) {
  const std::lock_guard<std::mutex> hold(imagesLock_);
  auto it = images_.find(file);
  if (it != images_.end()) return it->second;
  std::string where;
  cairo_surface_t* surface = nullptr;
  if (SDL_Surface* loaded = loadImage(file, where)) {
    surface = toCairo(loaded);
    SDL_FreeSurface(loaded);
  }
  if (!surface) std::cerr << "tightspot: cannot read image '" << where << "': " << SDL_GetError() << "\n";
  images_[file] = surface;
  return surface;
}

void ArtPainter::drawImage(cairo_t* cr, const Shape& s, double alpha) {
  cairo_surface_t* held = nullptr;  // a downloaded picture's pixels, wrapped for this drawing only
  if (s.picture) {
    if (!s.picture->hasPixels()) return;
    // The pixels are never changed; cairo only reads them here.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(s.picture->pixels().data()));
    held = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, s.picture->width(), s.picture->height(),
                                               s.picture->width() * 4);
  }
  cairo_surface_t* img = held ? held : image(s.image);
  if (!img || s.w <= 0 || s.h <= 0) {
    if (held) cairo_surface_destroy(held);
    return;
  }
  const int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  if (iw <= 0 || ih <= 0) {
    if (held) cairo_surface_destroy(held);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, s.x, s.y);
  cairo_scale(cr, s.w / iw, s.h / ih);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  if (held) cairo_surface_destroy(held);
}

void ArtPainter::drawOwn(cairo_t* cr, const Graphic& g, double alpha) {
  if (const TextFieldSpec* spec = g.textSpec())
    drawText(cr, styleOf(*spec), g.text(), alpha);
  else if (g.art())
    drawShapes(cr, *g.art(), g.currentFrame(), alpha);
}

void ArtPainter::drawTree(cairo_t* cr, const Graphic& g, double alpha) {
  if (alpha <= 0) return;
  drawOwn(cr, g, alpha);
  for (std::size_t i = 0; i < g.numChildren(); ++i) {
    const Graphic* c = g.childAt(i);
    if (!c->visible || c->alpha <= 0 || c->scaleX == 0 || c->scaleY == 0) continue;
    const Matrix m = c->localMatrix();
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_save(cr);
    cairo_transform(cr, &cm);
    drawTree(cr, *c, alpha * c->alpha);
    cairo_restore(cr);
  }
}

}  // namespace ts
