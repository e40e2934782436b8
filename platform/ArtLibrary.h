#pragma once
// The art library: every piece of art the game shows is a class, described in
// JSON files under assets/art/ (format in docs/ART_FORMAT.md) and created by
// class name. This header holds the loaded, plain form of that data; Graphic
// instantiates it and the renderer draws it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Geometry.h"

namespace ts {

class DataFiles;
class PictureData;

struct Color {
  double r = 0, g = 0, b = 0, a = 1;  // 0..1, not premultiplied
};

struct GradientStop {
  double offset = 0;
  Color color;
};

// A fill or stroke paint: a flat colour, or a linear / radial gradient in the
// class's local coordinates.
struct Paint {
  enum class Kind { None, Solid, Linear, Radial } kind = Kind::None;
  Color color;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;  // linear: (x0,y0)->(x1,y1); radial: centre (x0,y0), radius r
  std::vector<GradientStop> stops;
  bool visible() const { return kind != Kind::None; }
};

enum class TextAlign { Left, Center, Right };

// One segment of a path, absolute coordinates. 'M' and 'L' use p[0]; 'Q' p[0]
// (control) and p[1]; 'C' p[0], p[1] (controls) and p[2]; 'Z' none.
struct PathCommand {
  char op = 'M';
  Point p[3];
};

// One drawing command of a class. Coordinates are local pixels of the class.
struct Shape {
  enum class Kind { Rect, Circle, Ellipse, Polygon, Line, Path, Text, Image } kind = Kind::Rect;
  // Rect/Text/Image: x, y, w, h. Circle: x, y = centre, w = radius. Ellipse: centre x, y, radii w, h.
  double x = 0, y = 0, w = 0, h = 0;
  double radius = 0;              // corner radius of Rect
  std::vector<Point> points;      // Polygon (closed) and Line (open)
  std::vector<PathCommand> path;  // Path, parsed from SVG-like text with absolute M L H V C Q Z
  Paint fill, stroke;
  double lineWidth = 1;
  bool roundCaps = false;                   // round joins and caps for strokes
  double alpha = 1;                         // applied to the whole shape
  int firstFrame = 1, lastFrame = 1 << 30;  // frames in which the shape is drawn
  // Text
  std::string text;
  double fontSize = 16;
  bool bold = false;
  TextAlign align = TextAlign::Left;
  Color textColor;
  // Image: file under assets/, drawn stretched into x, y, w, h
  std::string image;
  // Image: a decoded picture instead of a file (not owned: the picture owns
  // the art class this shape is in).
  const PictureData* picture = nullptr;

  bool inFrame(int f) const { return f >= firstFrame && f <= lastFrame; }
  Rect bounds() const;  // local bounds including half the stroke width
};

// A text field child: a box with a font, a colour, an alignment and an initial text.
struct TextFieldSpec {
  Rect box;
  double fontSize = 16;
  bool bold = false;
  TextAlign align = TextAlign::Left;
  Color color;
  std::string text;
};

// A named child placed inside a class, present in frames firstFrame..lastFrame.
struct ChildSpec {
  std::string name;
  std::string className;  // empty for a text field or an empty group
  std::optional<TextFieldSpec> textField;
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, alpha = 1;
  bool visible = true;
  int frame = 0;      // frame to show at creation (0: the class's default)
  std::string label;  // sets the text of the child's text field "label", if any
  int firstFrame = 1, lastFrame = 1 << 30;
  // Shown only while the parent is in this pointer or keyboard state (the
  // hover and pressed looks of a button, its focus ring); see Graphic.
  enum class State { Always, Over, Down, Focus } state = State::Always;
  // Keeps a uniform scale, the smaller of its parents' two, where they stretch
  // the screen more one way than the other (a picture on a stretched menu).
  bool keepProportions = false;
  bool inFrame(int f) const { return f >= firstFrame && f <= lastFrame; }
};

struct ArtClass {
  std::string name;
  int frames = 1;
  std::vector<int> stops;      // entering one of these frames stops playback
  bool button = false;         // reports clicks as a whole (children take none)
  bool cacheAsBitmap = false;  // drawn once into a bitmap, then only moved and stretched
  bool clickThrough = false;   // takes no clicks itself
  bool primary = false;        // the button the keyboard and the pad start on, on its screen
  std::vector<Shape> shapes;
  std::vector<ChildSpec> children;
  bool focusLook = false;         // some child shows only in the focus state (a focus ring)
  std::vector<Rect> frameBounds;  // per frame (index f-1): bounds of the shapes drawn in it
  // Per frame (index f-1): the first frame of the run of frames that draw the
  // very same shapes, so a picture held over many frames is drawn once.
  std::vector<int> heldFrames;

  // heldFrames for frames in range; the frame itself otherwise.
  int heldFrame(int frame) const {
    return frame >= 1 && frame <= static_cast<int>(heldFrames.size()) ? heldFrames[frame - 1] : frame;
  }

  bool isStop(int frame) const;
};

class ArtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ArtLibrary {
 public:
  // Loads every *.json under dir (recursively, in name order). Throws ArtError
  // naming the file and the entry on malformed data.
  // With `override` set, a class defined again replaces the earlier one
  // (test fixtures standing in for real art); otherwise that is an error.
  void loadDirectory(const std::filesystem::path& dir, bool override = false);
  // Loads one document, given as text; `origin` names it in errors.
  void loadText(const std::string& json, const std::string& origin, bool override = false);

  // These three load the shared art's later part first where they need it.
  bool has(const std::string& className) const;
  // Throws ArtError("unknown art class 'X'") for a name that is not defined.
  const ArtClass& get(const std::string& className) const;
  std::size_t size() const;
  const std::map<std::string, Color>& palette() const { return palette_; }
  const std::filesystem::path& root() const { return root_; }

  // Loads every *.json the data's manifest lists under `folder`, palette
  // first. Throws ArtError as loadDirectory does, and when there is none.
  // With `subfoldersLater` the files in sub-folders of `folder` are left for
  // loadLater(), which reads them from `data`: it must outlive them.
  void loadData(const DataFiles& data, const std::string& folder, bool subfoldersLater = false);

  // Where the game's art is in its data.
  static constexpr const char* ART_FOLDER = "assets/art";
  // The art the game runs with, from ART_FOLDER of the data the game reads
  // (ts::dataFiles()). Its first use loads the files at the top of the folder:
  // the menus, the car, the HUD, what the first screens show. The per-level
  // art in its sub-folders is its later part: a few files at a time from
  // loadLater() while the preloader shows, or all that is left at once as soon
  // as a class not loaded yet is asked for.
  static ArtLibrary& shared();
  // Loads up to `count` more files of the later part, in name order; returns
  // how many are left.
  std::size_t loadLater(std::size_t count);
  std::size_t laterFiles() const { return later_.size(); }
  // The assets folder of the build tree's staged data (tests and tools).
  static std::filesystem::path defaultAssetsDir();

 private:
  std::map<std::string, std::unique_ptr<ArtClass>> classes_;
  std::map<std::string, Color> palette_;
  std::filesystem::path root_;
  std::vector<std::string> later_;  // files still to load, in order
  // Where they are read from: the shared art reads the game's data as it is
  // then (the program may have been given other data since).
  std::function<const DataFiles&()> laterData_;
  // Everything of the later part, before a look-up that would miss without it.
  void loadAllLater() const;
};

// Parses "#rgb", "#rrggbb", "#rrggbbaa" or "$paletteName"; throws ArtError.
Color parseColor(const std::string& text, const std::map<std::string, Color>& palette);

}  // namespace ts
