/*
 * Turns JSON art documents into ArtClass objects kept by name, checking colours, frame ranges and
 * drawing entries as it reads. loadDirectory and loadData put palette files ahead of the others
 * and pass the texts to loadText, which fills the palette, then parses each class with its shapes
 * and children and works out its bounds per frame. Files that loadData puts off wait in a list:
 * loadLater takes them from the front, and has, size and get load the rest when they need it. Bad
 * input ends in an ArtError, and what was stored before the error stays.
 */
#include "ArtLibrary.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "DataFiles.h"
#include "JsonFields.h"
#include "TextCatalog.h"

namespace ts {
namespace {

using nlohmann::json;

// Keys of the art format, in one place.
namespace key {
constexpr const char* PALETTE = "palette";
constexpr const char* CLASSES = "classes";
// In a class this is the frame count, a number; in a shape or child it is the range of frames it
// appears in, read by frameRange.
constexpr const char* FRAMES = "frames";
// In a class, the frame numbers that isStop looks up; in a gradient, the list of [offset, colour]
// pairs.
constexpr const char* STOPS = "stops";
constexpr const char* BUTTON = "button";
constexpr const char* CACHE = "cache";
constexpr const char* CLICK_THROUGH = "clickThrough";
constexpr const char* PRIMARY = "primary";
constexpr const char* DRAW = "draw";
constexpr const char* CHILDREN = "children";
constexpr const char* RECT = "rect";
constexpr const char* RADIUS = "radius";
constexpr const char* CIRCLE = "circle";
constexpr const char* ELLIPSE = "ellipse";
constexpr const char* POLY = "poly";
constexpr const char* LINE = "line";
constexpr const char* PATH = "path";
// On a drawing entry it both marks the kind and holds the words; inside 'textField' it is the
// field's text.
constexpr const char* TEXT = "text";
constexpr const char* BOX = "box";
constexpr const char* SIZE = "size";
constexpr const char* BOLD = "bold";
constexpr const char* ALIGN = "align";
constexpr const char* COLOR = "color";
constexpr const char* IMAGE = "image";
constexpr const char* FILL = "fill";
constexpr const char* STROKE = "stroke";
// The thickness of the stroke; the size of a rectangle or box is in its own four numbers.
constexpr const char* WIDTH = "width";
constexpr const char* ROUND = "round";
constexpr const char* ALPHA = "alpha";
constexpr const char* NAME = "name";
constexpr const char* CLASS = "class";
constexpr const char* TEXT_FIELD = "textField";
constexpr const char* AT = "at";
constexpr const char* ROTATION = "rotation";
constexpr const char* SCALE = "scale";
constexpr const char* VISIBLE = "visible";
constexpr const char* FRAME = "frame";
constexpr const char* LABEL = "label";
constexpr const char* STATE = "state";
constexpr const char* KEEP_PROPORTIONS = "keepProportions";
constexpr const char* LINEAR = "linear";
constexpr const char* RADIAL = "radial";
}  // namespace key

using Ctx = JsonPlace<ArtError>;

// Without 'frames', first and last keep the values the caller's object started with. A single
// integer means one frame, so 3 gives 3 to 3, and [2, 5] gives 2 to 5; frames count from 1.
void frameRange(const json& obj, int& first, int& last, const Ctx& ctx) {
  auto it = obj.find(key::FRAMES);
  if (it == obj.end()) return;
  if (it->is_number_integer()) {
    first = last = it->get<int>();
  } else {
    auto v = ctx.numbers(*it, 2, "'frames'");
    first = static_cast<int>(v[0]);
    last = static_cast<int>(v[1]);
  }
  if (first < 1 || last < first) ctx.fail("'frames' must be a range [first, last] from 1");
}

// Null and "none" both give the default Paint, so a file can switch a fill or stroke off
// explicitly. Any other string is one solid colour, and an object is a gradient, where 'linear'
// wins if 'radial' is there too.
Paint parsePaint(const json& j, const std::map<std::string, Color>& palette, const Ctx& ctx) {
  Paint p;
  if (j.is_null()) return p;
  try {
    if (j.is_string()) {
      if (j.get<std::string>() == "none") return p;
      p.kind = Paint::Kind::Solid;
      p.color = parseColor(j.get<std::string>(), palette);
      return p;
    }
    if (!j.is_object()) ctx.fail("a paint is a colour string or a gradient object");
    if (j.contains(key::LINEAR)) {
      auto v = ctx.numbers(j[key::LINEAR], 4, "'linear'");
      p.kind = Paint::Kind::Linear;
      p.x0 = v[0], p.y0 = v[1], p.x1 = v[2], p.y1 = v[3];
    } else if (j.contains(key::RADIAL)) {
      auto v = ctx.numbers(j[key::RADIAL], 3, "'radial'");
      p.kind = Paint::Kind::Radial;
      p.x0 = v[0], p.y0 = v[1], p.r = v[2];
    } else {
      ctx.fail("a gradient needs 'linear' or 'radial'");
    }
    if (!j.contains(key::STOPS) || !j[key::STOPS].is_array()) ctx.fail("a gradient needs 'stops'");
    for (const auto& s : j[key::STOPS]) {
      if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_string())
        ctx.fail("a gradient stop is [offset, \"colour\"]");
      p.stops.push_back({s[0].get<double>(), parseColor(s[1].get<std::string>(), palette)});
    }
    // A gradient also carries its first stop's colour as its flat colour; an empty list of stops
    // leaves the default there.
    if (!p.stops.empty()) p.color = p.stops.front().color;
  } catch (const ArtError& e) {
    // An error that already begins with the origin has its place and goes on unchanged. parseColor
    // knows no place, so its message is raised again through ctx.
    if (std::string(e.what()).find(ctx.origin) == 0) throw;
    ctx.fail(e.what());
  }
  return p;
}

TextAlign parseAlign(const std::string& s, const Ctx& ctx) {
  if (s == "left") return TextAlign::Left;
  if (s == "center" || s == "centre") return TextAlign::Center;
  if (s == "right") return TextAlign::Right;
  ctx.fail("'align' must be left, center or right");
}

// A box has no default: text, images and text fields without one are refused.
Rect parseBox(const json& obj, const char* name, const Ctx& ctx) {
  if (!obj.contains(name)) ctx.fail(std::string("needs '") + name + "': [x, y, w, h]");
  auto v = ctx.numbers(obj[name], 4, name);
  return Rect{v[0], v[1], v[2], v[3]};
}

// Reads SVG-like path text, absolute commands only, into M, L, Q, C and Z. "M0 0 10 0 V5" becomes
// M(0,0), L(10,0), L(10,5): op is remembered between rounds, so numbers without a new letter
// repeat the last command. An empty string gives an empty path.
std::vector<PathCommand> parsePath(const std::string& d, const Ctx& ctx) {
  std::vector<PathCommand> out;
  std::istringstream in(d);
  char op = 0;
  // The end of the last segment, needed because H and V give only one coordinate.
  Point cur{};
  auto readNum = [&](double& v) {
    in >> std::ws;
    if (!(in >> v)) ctx.fail("path '" + d + "': expected a number");
  };
  while (true) {
    in >> std::ws;
    int c = in.peek();
    if (c == EOF) break;
    if (std::isalpha(c)) {
      op = static_cast<char>(in.get());
      if (op == 'Z' || op == 'z') {
        // Z takes no numbers, so it is stored at once and the switch is skipped. op stays Z, so a
        // number straight after it lands in the default case and is refused.
        out.push_back({'Z', {}});
        continue;
      }
    } else if (c == ',') {
      // Commas are skipped only here, between whole groups of coordinates: "M0 0, 5 5" is read,
      // while "M0,0" fails in readNum.
      in.get();
      continue;
    }
    if (op == 0) ctx.fail("path '" + d + "' must start with a command");
    PathCommand cmd;
    switch (op) {
      case 'M':
      case 'L':
        cmd.op = op;
        readNum(cmd.p[0].x);
        readNum(cmd.p[0].y);
        cur = cmd.p[0];
        if (op == 'M') op = 'L';  // further pairs after M are line segments
        break;
      case 'H':
        // Stored as a plain L with the missing y taken from cur, so users of the path need no case
        // for H or V.
        cmd.op = 'L';
        readNum(cmd.p[0].x);
        cmd.p[0].y = cur.y;
        cur = cmd.p[0];
        break;
      case 'V':
        cmd.op = 'L';
        cmd.p[0].x = cur.x;
        readNum(cmd.p[0].y);
        cur = cmd.p[0];
        break;
      case 'Q':
        cmd.op = 'Q';
        for (int i = 0; i < 2; ++i) readNum(cmd.p[i].x), readNum(cmd.p[i].y);
        // The last point is where the curve ends; those before it are control points.
        cur = cmd.p[1];
        break;
      case 'C':
        cmd.op = 'C';
        for (int i = 0; i < 3; ++i) readNum(cmd.p[i].x), readNum(cmd.p[i].y);
        cur = cmd.p[2];
        break;
      default:
        ctx.fail(std::string("path command '") + op + "' is not supported (use absolute M L H V C Q Z)");
    }
    out.push_back(cmd);
  }
  return out;
}

// The first kind key found in the order below decides the shape, so an entry with both 'rect' and
// 'text' becomes a rectangle. Paints, line width, alpha and frames are read afterwards in the same
// way for all kinds.
Shape parseShape(const json& j, const std::map<std::string, Color>& palette, const Ctx& ctx) {
  if (!j.is_object()) ctx.fail("a drawing entry must be an object");
  Shape s;
  if (j.contains(key::RECT)) {
    s.kind = Shape::Kind::Rect;
    auto v = ctx.numbers(j[key::RECT], 4, "'rect'");
    s.x = v[0], s.y = v[1], s.w = v[2], s.h = v[3];
    s.radius = ctx.numberOr(j, key::RADIUS, 0);
  } else if (j.contains(key::CIRCLE)) {
    s.kind = Shape::Kind::Circle;
    auto v = ctx.numbers(j[key::CIRCLE], 3, "'circle'");
    // For circles and ellipses x, y is the centre and w, h are the radii, not the full size;
    // Shape::bounds relies on this.
    s.x = v[0], s.y = v[1], s.w = v[2], s.h = v[2];
  } else if (j.contains(key::ELLIPSE)) {
    s.kind = Shape::Kind::Ellipse;
    auto v = ctx.numbers(j[key::ELLIPSE], 4, "'ellipse'");
    s.x = v[0], s.y = v[1], s.w = v[2], s.h = v[3];
  } else if (j.contains(key::POLY) || j.contains(key::LINE)) {
    const bool poly = j.contains(key::POLY);
    s.kind = poly ? Shape::Kind::Polygon : Shape::Kind::Line;
    auto v = ctx.numbers(j[poly ? key::POLY : key::LINE], 4, poly ? "'poly'" : "'line'");
    if (v.size() % 2) ctx.fail("points come in x, y pairs");
    // The values are taken two at a time as x, y, which is why an odd count is refused first.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) s.points.push_back({v[i], v[i + 1]});
  } else if (j.contains(key::PATH)) {
    s.kind = Shape::Kind::Path;
    if (!j[key::PATH].is_string()) ctx.fail("'path' must be a string");
    s.path = parsePath(j[key::PATH].get<std::string>(), ctx);
  } else if (j.contains(key::TEXT)) {
    s.kind = Shape::Kind::Text;
    // The words go through tr once, while the art loads, and the shape keeps the result.
    s.text = tr(ctx.textOr(j, key::TEXT, ""));
    Rect b = parseBox(j, key::BOX, ctx);
    s.x = b.x, s.y = b.y, s.w = b.width, s.h = b.height;
    s.fontSize = ctx.numberOr(j, key::SIZE, 16);
    s.bold = ctx.booleanOr(j, key::BOLD, false);
    s.align = parseAlign(ctx.textOr(j, key::ALIGN, "left"), ctx);
    s.textColor = parseColor(ctx.textOr(j, key::COLOR, "#000000"), palette);
  } else if (j.contains(key::IMAGE)) {
    s.kind = Shape::Kind::Image;
    s.image = ctx.textOr(j, key::IMAGE, "");
    Rect b = parseBox(j, key::BOX, ctx);
    s.x = b.x, s.y = b.y, s.w = b.width, s.h = b.height;
  } else {
    ctx.fail("unknown drawing entry (rect, circle, ellipse, poly, line, path, text, image)");
  }
  if (j.contains(key::FILL)) s.fill = parsePaint(j[key::FILL], palette, ctx);
  if (j.contains(key::STROKE)) s.stroke = parsePaint(j[key::STROKE], palette, ctx);
  s.lineWidth = ctx.numberOr(j, key::WIDTH, 1);
  s.roundCaps = ctx.booleanOr(j, key::ROUND, false);
  s.alpha = ctx.numberOr(j, key::ALPHA, 1);
  frameRange(j, s.firstFrame, s.lastFrame, ctx);
  return s;
}

// Reads one child placed in a class. className is stored as a plain name and not looked up here,
// so a child may use a class that is loaded later.
ChildSpec parseChild(const json& j, const std::map<std::string, Color>& palette, const Ctx& ctx) {
  if (!j.is_object()) ctx.fail("a child must be an object");
  ChildSpec c;
  c.name = ctx.textOr(j, key::NAME, "");
  c.className = ctx.textOr(j, key::CLASS, "");
  // Made after the name is read, so that errors from here on say which child they are about.
  Ctx inner{ctx.origin, ctx.where + " child '" + c.name + "'"};
  if (j.contains(key::TEXT_FIELD)) {
    const json& t = j[key::TEXT_FIELD];
    if (!t.is_object()) inner.fail("'textField' must be an object");
    TextFieldSpec tf;
    tf.box = parseBox(t, key::BOX, inner);
    tf.fontSize = inner.numberOr(t, key::SIZE, 16);
    tf.bold = inner.booleanOr(t, key::BOLD, false);
    tf.align = parseAlign(inner.textOr(t, key::ALIGN, "left"), inner);
    tf.color = parseColor(inner.textOr(t, key::COLOR, "#000000"), palette);
    tf.text = tr(inner.textOr(t, key::TEXT, ""));
    c.textField = tf;
  }
  if (j.contains(key::AT)) {
    auto v = inner.numbers(j[key::AT], 2, "'at'");
    c.x = v[0], c.y = v[1];
  }
  c.rotation = normalizeDegrees(inner.numberOr(j, key::ROTATION, 0));
  if (j.contains(key::SCALE)) {
    // One number scales both axes alike; a pair gives x and y separately.
    if (j[key::SCALE].is_number()) {
      c.scaleX = c.scaleY = j[key::SCALE].get<double>();
    } else {
      auto v = inner.numbers(j[key::SCALE], 2, "'scale'");
      c.scaleX = v[0], c.scaleY = v[1];
    }
  }
  c.alpha = inner.numberOr(j, key::ALPHA, 1);
  c.visible = inner.booleanOr(j, key::VISIBLE, true);
  c.frame = static_cast<int>(inner.numberOr(j, key::FRAME, 0));
  c.label = tr(inner.textOr(j, key::LABEL, ""));
  c.keepProportions = inner.booleanOr(j, key::KEEP_PROPORTIONS, false);
  frameRange(j, c.firstFrame, c.lastFrame, inner);
  // "always", also meant when the key is missing, leaves the default state. A misspelt state is
  // refused, not taken as "always".
  const std::string state = inner.textOr(j, key::STATE, "always");
  if (state == "over")
    c.state = ChildSpec::State::Over;
  else if (state == "down")
    c.state = ChildSpec::State::Down;
  else if (state == "focus")
    c.state = ChildSpec::State::Focus;
  else if (state != "always")
    inner.fail("'state' must be over, down, focus or always");
  return c;
}

}  // namespace

// The box round the shape in its class's own coordinates, with the stroke counted in. loadText
// joins these boxes into the bounds of each frame.
Rect Shape::bounds() const {
  BoundsBuilder bb;
  switch (kind) {
    case Kind::Rect:
    case Kind::Text:
    case Kind::Image:
      bb.add(Rect{x, y, w, h});
      break;
    case Kind::Circle:
    case Kind::Ellipse:
      // From centre and radii to a corner and full size: a circle at (50, 50) with radius 20 gives
      // x 30, y 30, width 40, height 40.
      bb.add(Rect{x - w, y - h, 2 * w, 2 * h});
      break;
    case Kind::Polygon:
    case Kind::Line:
      for (auto p : points) bb.add(p.x, p.y);
      break;
    case Kind::Path:
      for (const auto& c : path) {
        // How many of p's points the command uses. Control points count too, so the box always
        // holds the whole curve but may be larger than it.
        int n = c.op == 'C' ? 3 : c.op == 'Q' ? 2 : c.op == 'Z' ? 0 : 1;
        for (int i = 0; i < n; ++i) bb.add(c.p[i].x, c.p[i].y);
      }
      break;
  }
  Rect r = bb.rect();
  if (stroke.visible() && kind != Kind::Text && kind != Kind::Image) {
    const double h2 = lineWidth / 2;
    // Half the stroke lies outside the outline: a 10 x 10 rectangle at (0, 0) with line width 2
    // grows to 12 x 12 at (-1, -1).
    r = Rect{r.x - h2, r.y - h2, r.width + lineWidth, r.height + lineWidth};
  }
  return r;
}

bool ArtClass::isStop(int frame) const {
  return std::find(stops.begin(), stops.end(), frame) != stops.end();
}

// Gives colour parts from 0 to 1. "$name" is looked up in the palette as it is now and the value
// copied, so changing the palette later does not recolour what has been parsed. Anything of
// another form throws, without a place; callers add it.
Color parseColor(const std::string& s, const std::map<std::string, Color>& palette) {
  if (!s.empty() && s[0] == '$') {
    auto it = palette.find(s.substr(1));
    if (it == palette.end()) throw ArtError("unknown palette colour '" + s + "'");
    return it->second;
  }
  auto hex = [&](std::size_t pos, std::size_t len) {
    // One digit is divided by 15 and two by 255, so "f" and "ff" both give 1. "#f80" becomes 1,
    // about 0.53 and 0.
    return std::stoi(s.substr(pos, len), nullptr, 16) / (len == 1 ? 15.0 : 255.0);
  };
  // Checked before any hex call, since stoi throws on text without digits and would accept a sign.
  // The length test comes first, so begin() + 1 is within the string.
  bool ok = s.size() >= 4 && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (ok && s.size() == 4) return Color{hex(1, 1), hex(2, 1), hex(3, 1), 1};
  if (ok && s.size() == 7) return Color{hex(1, 2), hex(3, 2), hex(5, 2), 1};
  if (ok && s.size() == 9) return Color{hex(1, 2), hex(3, 2), hex(5, 2), hex(7, 2)};
  throw ArtError("bad colour '" + s + "' (use #rgb, #rrggbb, #rrggbbaa or $name)");
}

// Adds one document to what is already loaded. Palette entries replace older ones of the same name
// whatever `override` says; a class that exists is replaced only with `override`, and otherwise
// refused.
void ArtLibrary::loadText(const std::string& textIn, const std::string& origin, bool override) {
  json doc;
  try {
    doc = json::parse(textIn);
  } catch (const json::exception& e) {  // a syntax error, or a number past any double
    throw ArtError(origin + ": not valid JSON: " + e.what());
  }
  Ctx top{origin, "document"};
  if (!doc.is_object()) top.fail("the document must be an object");
  if (doc.contains(key::PALETTE)) {
    for (auto& [name, value] : doc[key::PALETTE].items()) {
      if (!value.is_string()) top.fail("palette colour '" + name + "' must be a string");
      try {
        // The json object hands out its names in sorted order, so "$a" works in the value of "b",
        // but "$b" in the value of "a" only if b came from an earlier document.
        palette_[name] = parseColor(value.get<std::string>(), palette_);
      } catch (const ArtError& e) {
        top.fail(e.what());
      }
    }
  }
  if (!doc.contains(key::CLASSES)) return;
  for (auto& [name, def] : doc[key::CLASSES].items()) {
    Ctx ctx{origin, "class '" + name + "'"};
    if (!def.is_object()) ctx.fail("must be an object");
    if (classes_.count(name) && !override) ctx.fail("is defined twice");
    // Built apart and stored only when complete, so a class that fails halfway leaves no trace and
    // an override that fails keeps the old class.
    auto cls = std::make_unique<ArtClass>();
    cls->name = name;
    cls->frames = static_cast<int>(ctx.numberOr(def, key::FRAMES, 1));
    if (cls->frames < 1) ctx.fail("'frames' must be at least 1");
    if (def.contains(key::STOPS)) {
      for (double f : ctx.numbers(def[key::STOPS], 0, "'stops'")) cls->stops.push_back(static_cast<int>(f));
    }
    cls->button = ctx.booleanOr(def, key::BUTTON, false);
    cls->cacheAsBitmap = ctx.booleanOr(def, key::CACHE, false);
    cls->clickThrough = ctx.booleanOr(def, key::CLICK_THROUGH, false);
    cls->primary = ctx.booleanOr(def, key::PRIMARY, false);
    if (def.contains(key::DRAW)) {
      if (!def[key::DRAW].is_array()) ctx.fail("'draw' must be an array");
      int i = 0;
      for (const auto& d : def[key::DRAW]) {
        Ctx sc{origin, ctx.where + " draw[" + std::to_string(i++) + "]"};
        try {
          cls->shapes.push_back(parseShape(d, palette_, sc));
        } catch (const ArtError& e) {
          // Same rule as in parsePaint: only a message without its place, such as one from
          // parseColor, is given the entry's number.
          if (std::string(e.what()).rfind(origin, 0) == 0) throw;
          sc.fail(e.what());
        }
      }
    }
    if (def.contains(key::CHILDREN)) {
      if (!def[key::CHILDREN].is_array()) ctx.fail("'children' must be an array");
      for (const auto& c : def[key::CHILDREN]) {
        try {
          cls->children.push_back(parseChild(c, palette_, ctx));
        } catch (const ArtError& e) {
          if (std::string(e.what()).rfind(origin, 0) == 0) throw;
          ctx.fail(e.what());
        }
      }
    }
    // One child with the focus state is enough to mark the class as having a look of its own for
    // focus.
    for (const ChildSpec& c : cls->children) cls->focusLook = cls->focusLook || c.state == ChildSpec::State::Focus;
    // Fills frameBounds and heldFrames, where index f - 1 stands for frame f. Bounds cover the
    // class's own shapes, not its children. heldFrames names the first frame of the stretch with
    // the same shapes: with 5 frames, one shape in 1 to 5 and another in 3 to 4, it holds 1, 1, 3,
    // 3, 5.
    for (int f = 1; f <= cls->frames; ++f) {
      BoundsBuilder bb;
      // A new run of shapes starts where a shape starts or has just ended.
      bool runStarts = f == 1;
      for (const auto& s : cls->shapes) {
        if (s.inFrame(f)) bb.add(s.bounds());
        runStarts = runStarts || s.firstFrame == f || s.lastFrame + 1 == f;
      }
      cls->frameBounds.push_back(bb.rect());
      // Frame 1 always starts a run, so back() is never called on an empty list.
      cls->heldFrames.push_back(runStarts ? f : cls->heldFrames.back());
    }
    classes_[name] = std::move(cls);
  }
}

namespace {

// The palette comes first so that every class can use its names.
template <class Name>
void paletteFirst(std::vector<Name>& files, const std::function<std::string(const Name&)>& fileName) {
  // Files called palette.json, in whatever folder, sort before all others, and within each group
  // the names are in order. The load order therefore does not depend on the file system, which
  // matters when a later file overrides an earlier one.
  std::sort(files.begin(), files.end(), [&](const Name& a, const Name& b) {
    bool pa = fileName(a) == "palette.json", pb = fileName(b) == "palette.json";
    if (pa != pb) return pa;
    return a < b;
  });
}

}  // namespace

// Loads the JSON files under dir, subfolders included, at once. An error stops at that file, with
// the earlier ones already loaded.
void ArtLibrary::loadDirectory(const std::filesystem::path& dir, bool override) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(dir)) throw ArtError("art directory not found: " + dir.string());
  // Only the first directory becomes the root; a directory loaded on top of it leaves it alone.
  if (root_.empty()) root_ = dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // The type is spelled out because a lambda cannot be matched to the std::function parameter by
  // deduction.
  paletteFirst<fs::path>(files, [](const fs::path& f) { return f.filename().string(); });
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) throw ArtError("cannot read " + f.string());
    std::stringstream ss;
    ss << in.rdbuf();
    loadText(ss.str(), f.string(), override);
  }
}

// Loads the art of one folder in the game's data. With subfoldersLater, only the files directly in
// it are read now and the rest are queued in sorted order. Finding no file at all is an error, but
// finding only files to queue is not.
void ArtLibrary::loadData(const DataFiles& data, const std::string& folder, bool subfoldersLater) {
  std::vector<std::string> files;
  for (auto& name : data.namesUnder(folder))
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) files.push_back(std::move(name));
  if (files.empty()) throw ArtError("no art under '" + folder + "' in the data of '" + data.root().string() + "'");
  paletteFirst<std::string>(files, [](const std::string& f) { return f.substr(f.rfind('/') + 1); });
  for (const auto& f : files) {
    // The search starts after the folder's name and its slash: with folder "art", "art/a.json" has
    // no further slash and loads now, while "art/b/c.json" waits.
    if (subfoldersLater && f.find('/', folder.size() + 1) != std::string::npos) {
      later_.push_back(f);
      // Keeps a reference, not a copy, so `data` must live until the queue is empty or laterData_
      // is replaced.
      if (!laterData_) laterData_ = [&data]() -> const DataFiles& { return data; };
      continue;
    }
    auto text = data.read(f);
    if (!text) throw ArtError("cannot read " + (data.root() / f).string());
    loadText(*text, f, false);
  }
}

// Loads all that waits, since a queued file's classes are not known until it is read. Called from
// the const queries.
void ArtLibrary::loadAllLater() const {
  // A library with a later part is being filled in, never a const object.
  if (!later_.empty()) const_cast<ArtLibrary*>(this)->loadLater(later_.size());
}

// Loads at most `count` waiting files and returns how many are left, so a caller can spread the
// work over several calls until it gets 0.
std::size_t ArtLibrary::loadLater(std::size_t count) {
  for (std::size_t loaded = 0; loaded < count && !later_.empty(); ++loaded) {
    // Off the list first: a file that fails is not tried again.
    const std::string f = later_.front();
    later_.erase(later_.begin());
    const DataFiles& data = laterData_();
    auto text = data.read(f);
    if (!text) throw ArtError("cannot read " + (data.root() / f).string());
    loadText(*text, f, false);
  }
  return later_.size();
}

// A class already loaded is answered without touching the queue. The first miss loads everything
// waiting, so it can be slow and can throw an ArtError from a bad file.
bool ArtLibrary::has(const std::string& className) const {
  if (classes_.count(className) == 0) loadAllLater();
  return classes_.count(className) != 0;
}

// Counts waiting classes too, so asking for the size empties the queue.
std::size_t ArtLibrary::size() const {
  loadAllLater();
  return classes_.size();
}

// Like has, loads the waiting files only on a miss, and then searches again. The reference is to
// the library's own object: it does not follow a class that is later overridden.
const ArtClass& ArtLibrary::get(const std::string& className) const {
  auto it = classes_.find(className);
  if (it == classes_.end() && !later_.empty()) {
    loadAllLater();
    it = classes_.find(className);
  }
  if (it == classes_.end()) throw ArtError("unknown art class '" + className + "'");
  return *it->second;
}

std::filesystem::path ArtLibrary::defaultAssetsDir() {
  return buildDataRoot() / "assets";
}

// Built at the first call, with only the art folder's top level read; subfolders wait. If loading
// throws, the next call starts over, as the language does for a static whose initialiser fails.
ArtLibrary& ArtLibrary::shared() {
  static ArtLibrary lib = [] {
    ArtLibrary l;
    l.loadData(dataFiles(), ART_FOLDER, true);
    // Replaces the reference loadData kept, so that each late file asks dataFiles() afresh.
    l.laterData_ = []() -> const DataFiles& { return dataFiles(); };
    return l;
  }();
  return lib;
}

}  // namespace ts
