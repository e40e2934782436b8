/*
 * Builds the class table for a car with four models, all drawn from one table of measurements. For
 * each model, one outline feeds both the rounded body picture and the named hull points, so a
 * changed measurement moves both. The drawing helpers append shapes to a shared JSON array where
 * later entries lie over earlier ones, which makes the order of their calls matter. A model's
 * place in the table gives its frame number, and that number ties together its body class, lights,
 * wheel markers, hull points and shadow.
 */
#include "CarArt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace levelgen {
namespace {

struct Pt {
  double x, y;
};

// Selects the trim in details(), the headlamp colour of the sports car and the roof rails of the
// Suv; all other shapes follow from the measurements alone.
enum class Style { Hatchback, Saloon, Sports, Suv };

// One model, in level pixels. The car faces up: its nose is at y = -length / 2.
struct Model {
  Style style;
  double length, width;
  double noseCutX, noseCutY, tailCutX, tailCutY;  // the corners cut off the hull's rectangle
  // Measured from the car's centre, so the front axle is negative.
  double frontAxle, rearAxle;                     // wheel centres, y
  double wheelWidth, wheelLength;
  // Glass: windscreen from its front edge to the roof, rear window from the
  // roof's end to its own rear edge.
  double screenFront, roofFront, roofRear, rearGlassEnd;
  // Colour names: paint fills the middle of the body and the roof, paintDark the body's sides and
  // the trim lines.
  const char *paint, *paintDark;
};

// Row i is frame i + 1, so reordering rows renumbers the models. The loops to 4 and the frame
// counts and stops below must change along with the number of rows.
const Model MODELS[4] = {
    // A short red hatchback, 1.73 m x 3.93 m.
    {Style::Hatchback, 118, 52, 11, 13, 8, 6, -38, 38, 8, 18, -24, -9, 40, 51, "$stop", "$stopDark"},
    // A blue saloon with a long boot, 1.8 m x 4.47 m.
    {Style::Saloon, 134, 54, 12, 14, 10, 8, -44, 42, 9, 20, -30, -14, 22, 35, "$sky", "$skyDark"},
    // A wide, low yellow sports car with a long bonnet, 1.87 m x 4.27 m.
    {Style::Sports, 128, 56, 16, 18, 10, 7, -40, 40, 10, 20, -14, 2, 20, 33, "$accent", "$accentDark"},
    // A tall green estate car with roof rails, 1.93 m x 4.67 m.
    {Style::Suv, 140, 58, 9, 10, 6, 5, -46, 46, 10, 22, -32, -17, 52, 61, "$go", "$goDark"},
};

// Keeps two decimals, despite the digit in the name; roundTo also turns a negative zero into plain
// 0.
double r1(double v) {
  return roundTo(v, 2);
}

// The hull outline, clockwise on screen (y down) from the left end of the
// nose: counter-clockwise in the physics engine's own (x, y) sense.
std::vector<Pt> outline(const Model& m) {
  const double w = m.width / 2, l = m.length / 2;
  // These become p1 to p8 in this order. For the hatchback, w = 26 and l = 59 give (-15, -59),
  // (15, -59), (26, -46), (26, 53) and so on round to (-26, -46).
  return {{-w + m.noseCutX, -l}, {w - m.noseCutX, -l}, {w, -l + m.noseCutY}, {w, l - m.tailCutY},
          {w - m.tailCutX, l},   {-w + m.tailCutX, l}, {-w, l - m.tailCutY}, {-w, -l + m.noseCutY}};
}

std::string num(double v) {
  char buf[32];
  // The fixed two decimals guarantee a point, where the stripping of zeros stops: 100.00 becomes
  // 100 and not 1, and 12.50 becomes 12.5.
  std::snprintf(buf, sizeof buf, "%.2f", r1(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The outline drawn with its corners slightly rounded inward, so the picture
// never reaches past the hull the walls collide with.
std::string roundedPath(const std::vector<Pt>& pts, double radius) {
  const std::size_t n = pts.size();
  // The point d along the way from a to b, but at most halfway, so the cuts from both ends of a
  // short edge meet and never cross. The two points must differ, since their distance is a
  // divisor.
  auto toward = [](Pt a, Pt b, double d) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double k = std::min(d, len / 2) / len;
    return Pt{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
  };
  std::string d;
  // Runs one step past the last corner: step 0 only moves to the point just after corner 0, and
  // step n returns to draw that corner's curve, ending where the path began. The hatchback's path
  // starts at -11 -59, four pixels along the nose from (-15, -59).
  for (std::size_t i = 0; i <= n; ++i) {
    // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping below zero at i
    // = 0.
    const Pt v = pts[i % n], prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
    const Pt a = toward(v, prev, radius), b = toward(v, next, radius);
    if (i == 0) {
      d += "M " + num(b.x) + " " + num(b.y);
      continue;
    }
    // A straight line to the start of the cut, then a quadratic curve with the corner itself as
    // control point, which keeps the curve inside the corner.
    d += " L " + num(a.x) + " " + num(a.y) + " Q " + num(v.x) + " " + num(v.y) + " " + num(b.x) + " " + num(b.y);
  }
  return d + " Z";
}

Json polyOf(std::initializer_list<double> v) {
  Json a = Json::array();
  for (double x : v) a.push_back(r1(x));
  return a;
}

void glass(const Model& m, Json& draw) {
  const double w = m.width / 2;
  // Side windows along the cabin, then the windscreen and the rear window.
  draw.push_back(
      {{"rect", polyOf({-w + 3, m.roofFront, 4, m.roofRear - m.roofFront})}, {"radius", 2}, {"fill", "$inkSoft"}});
  // A rectangle starts at its left edge, so w - 7 with a width of 4 mirrors the left window: 19 to
  // 23 against -23 to -19 on the hatchback.
  draw.push_back(
      {{"rect", polyOf({w - 7, m.roofFront, 4, m.roofRear - m.roofFront})}, {"radius", 2}, {"fill", "$inkSoft"}});
  // A trapezoid, six pixels wider on each side at the roof than at its front edge; the gradient
  // runs along the car between those two edges.
  draw.push_back(
      {{"poly", polyOf({-w + 10, m.screenFront, w - 10, m.screenFront, w - 4, m.roofFront, -w + 4, m.roofFront})},
       {"fill", {{"linear", polyOf({0, m.screenFront, 0, m.roofFront})}, {"stops", {{0, "$inkSoft"}, {1, "$ink"}}}}},
       {"stroke", "$ink"},
       {"width", 1}});
  draw.push_back({{"line", polyOf({-w + 13, m.screenFront + 3, -w + 20, m.screenFront + 3})},
                  {"stroke", "$white"},
                  {"width", 2},
                  {"alpha", 0.45},
                  {"round", true}});
  draw.push_back(
      {{"poly", polyOf({-w + 4, m.roofRear, w - 4, m.roofRear, w - 8, m.rearGlassEnd, -w + 8, m.rearGlassEnd})},
       {"fill", "$inkSoft"},
       {"stroke", "$ink"},
       {"width", 1}});
}

void roof(const Model& m, Json& draw) {
  const double w = m.width / 2, h = m.roofRear - m.roofFront;
  // Starts at -w + 6 while the side windows reach in to -w + 7, so the roof must be drawn after
  // the glass to cover their inner pixel.
  draw.push_back({{"rect", polyOf({-w + 6, m.roofFront + 1, m.width - 12, h - 2})},
                  {"radius", 5},
                  {"fill", m.paint},
                  {"stroke", m.paintDark},
                  {"width", 1}});
  draw.push_back({{"rect", polyOf({-w + 9, m.roofFront + 3, m.width - 18, h - 6})},
                  {"radius", 4},
                  {"fill", "$white"},
                  {"alpha", 0.12}});
  if (m.style == Style::Suv) {
    for (double x : {-w + 8, w - 8})
      draw.push_back({{"line", polyOf({x, m.roofFront + 4, x, m.roofRear - 4})},
                      {"stroke", "$concreteDark"},
                      {"width", 3},
                      {"round", true}});
    // The crossbars end on the centre lines of the rails; on the Suv they lie at y = -3 and 38.
    for (double y : {m.roofFront + 14, m.roofRear - 14})
      draw.push_back({{"line", polyOf({-w + 8, y, w - 8, y})}, {"stroke", "$concreteDark"}, {"width", 2}});
  }
}

void lamps(const Model& m, Json& draw) {
  const double w = m.width / 2, l = m.length / 2;
  const char* head = m.style == Style::Sports ? "$white" : "$accentLight";
  // The lamp's outer edge lies one pixel past the end of the flat nose. It still fits inside the
  // hull because it starts two pixels back, where the cut corner has widened by more than that: on
  // the hatchback the edge is at 16 and the hull at about 16.7.
  const double hx = w - m.noseCutX + 1;
  draw.push_back(
      {{"rect", polyOf({-hx, -l + 2, 11, 5})}, {"radius", 2}, {"fill", head}, {"stroke", "$ink"}, {"width", 1}});
  draw.push_back(
      {{"rect", polyOf({hx - 11, -l + 2, 11, 5})}, {"radius", 2}, {"fill", head}, {"stroke", "$ink"}, {"width", 1}});
  // The same rule at the tail. These are the unlit lamps; the lit ones are separate children
  // placed by modelChildren().
  const double tx = w - m.tailCutX + 1;
  draw.push_back({{"rect", polyOf({-tx, l - 5, 10, 4})},
                  {"radius", 1.5},
                  {"fill", "$stopDark"},
                  {"stroke", "$ink"},
                  {"width", 1}});
  draw.push_back({{"rect", polyOf({tx - 10, l - 5, 10, 4})},
                  {"radius", 1.5},
                  {"fill", "$stopDark"},
                  {"stroke", "$ink"},
                  {"width", 1}});
}

void details(const Model& m, Json& draw) {
  const double w = m.width / 2, l = m.length / 2;
  switch (m.style) {
    case Style::Hatchback:
      draw.push_back({{"line", polyOf({-w + 8, m.rearGlassEnd + 2, w - 8, m.rearGlassEnd + 2})},
                      {"stroke", m.paintDark},
                      {"width", 1.5}});
      break;
    // The lid starts 3 pixels behind the rear window and ends 6 before the tail: y = 38 to 61 on
    // the saloon.
    case Style::Saloon:
      // The boot lid.
      draw.push_back({{"rect", polyOf({-w + 7, m.rearGlassEnd + 3, m.width - 14, l - m.rearGlassEnd - 9})},
                      {"radius", 4},
                      {"stroke", m.paintDark},
                      {"width", 1.5}});
      break;
    case Style::Sports:
      // Left edges of two stripes 4 wide, covering -7 to -3 and 3 to 7, symmetric about the centre
      // line.
      for (double x : {-7.0, 3.0}) {
        // Ends one pixel ahead of the windscreen: from -61, a height of 46 reaches -15, and the
        // glass starts at -14.
        draw.push_back({{"rect", polyOf({x, -l + 3, 4, m.screenFront + l - 4})}, {"fill", "$ink"}, {"alpha", 0.85}});
        draw.push_back({{"rect", polyOf({x, m.roofFront + 2, 4, m.roofRear - m.roofFront - 4})},
                        {"fill", "$ink"},
                        {"alpha", 0.85}});
        // Ends at y = 57, level with the rear edge of the wing, which is drawn afterwards and
        // covers the stripe's end.
        draw.push_back(
            {{"rect", polyOf({x, m.rearGlassEnd + 1, 4, l - m.rearGlassEnd - 8})}, {"fill", "$ink"}, {"alpha", 0.85}});
      }
      // The rear wing.
      draw.push_back({{"rect", polyOf({-w + 4, l - 11, m.width - 8, 4})}, {"radius", 2}, {"fill", "$ink"}});
      break;
    case Style::Suv:
      draw.push_back({{"line", polyOf({-w + 6, -l + 16, w - 6, -l + 16})}, {"stroke", m.paintDark}, {"width", 1.5}});
      break;
  }
  // The bonnet's crease catches the light.
  draw.push_back(
      {{"line", polyOf({0, -l + 6, 0, m.screenFront - 3})}, {"stroke", "$white"}, {"width", 2}, {"alpha", 0.2}});
}

Json bodyClass(const Model& m) {
  const double w = m.width / 2;
  const auto pts = outline(m);
  Json draw = Json::array();
  // The gradient runs across the car, dark at both flanks, with full paint from 22% to 78% of the
  // width: about -14.6 to 14.6 on the hatchback.
  draw.push_back({{"path", roundedPath(pts, 4)},
                  {"fill",
                   {{"linear", polyOf({-w, 0, w, 0})},
                    {"stops", {{0, m.paintDark}, {0.22, m.paint}, {0.78, m.paint}, {1, m.paintDark}}}}},
                  {"stroke", "$ink"},
                  {"width", 1.5}});
  details(m, draw);
  glass(m, draw);
  roof(m, draw);
  lamps(m, draw);
  return {{"clickThrough", true}, {"draw", draw}};
}

Json child(const std::string& name, const std::string& cls, double x, double y, int frame) {
  Json c = {{"name", name}};
  // The hull points pass an empty class name and get no class entry at all.
  if (!cls.empty()) c["class"] = cls;
  c["at"] = polyOf({x, y});
  // The pair holds the same frame twice, tying the child to its model's frame.
  c["frames"] = {frame, frame};
  return c;
}

// Appends one model's parts to the list shared by all four. Names such as body and p1 repeat for
// every model, so only the frames tell them apart.
void modelChildren(const Model& m, int frame, Json& children) {
  const double w = m.width / 2, l = m.length / 2;
  children.push_back(child("body", "MasinaModel" + std::to_string(frame), 0, 0, frame));
  // The lights are 10 wide and their centres 10 apart, so each reversing light touches the brake
  // light beside it without overlap: centres at 5 and 15 on the hatchback.
  const double stopX = w - m.tailCutX - 3, backX = w - m.tailCutX - 13;
  children.push_back(child("backLight1", "CarReverseLight", -backX, l - 3, frame));
  children.push_back(child("backLight2", "CarReverseLight", backX, l - 3, frame));
  children.push_back(child("stopLight1", "CarBrakeLight", -stopX, l - 3, frame));
  children.push_back(child("stopLight2", "CarBrakeLight", stopX, l - 3, frame));
  // Puts the wheel's outer edge one pixel outside the hull: on the hatchback the centre is at 23
  // and the edge at 27, against a half width of 26.
  const double track = w - m.wheelWidth / 2 + 1;
  const struct {
    const char* name;
    double x, y;
  } wheels[4] = {{"roataFataSt", -track, m.frontAxle},
                 {"roataFataDr", track, m.frontAxle},
                 {"roataSpateSt", -track, m.rearAxle},
                 {"roataSpateDr", track, m.rearAxle}};
  for (const auto& wh : wheels) {
    Json c = child(wh.name, "Marker", wh.x, wh.y, frame);
    // The hidden marker carries the model's wheel size, width across the car and length along it,
    // next to the wheel's position.
    c["scale"] = {m.wheelWidth, m.wheelLength};
    c["visible"] = false;
    children.push_back(c);
  }
  const auto pts = outline(m);
  for (std::size_t i = 0; i < pts.size(); ++i)
    children.push_back(child(std::string("p").append(std::to_string(i + 1)), "", pts[i].x, pts[i].y, frame));
}

Json shadowClass() {
  Json draw = Json::array();
  for (int f = 1; f <= 4; ++f) {
    const Model& m = MODELS[f - 1];
    // One pixel larger than the hull's full rectangle on each side, ignoring the cut corners.
    draw.push_back({{"rect", polyOf({-m.width / 2 - 1, -m.length / 2 - 1, m.width + 2, m.length + 2})},
                    {"radius", 9},
                    {"fill", "$shadow"},
                    {"frames", f}});
  }
  return {{"frames", 4}, {"stops", {1, 2, 3, 4}}, {"clickThrough", true}, {"draw", draw}};
}

// The core is centred on the origin, so a light placed at l - 3 spans l - 5 to l - 1, the same
// band as the tail lamps drawn in lamps().
Json light(const char* core, const char* glow) {
  return {{"clickThrough", true},
          {"draw",
           {{{"ellipse", {0, 2, 9, 6}}, {"fill", glow}, {"alpha", 0.35}},
            {{"rect", {-5, -2, 10, 4}}, {"radius", 1.5}, {"fill", core}, {"stroke", "$ink"}, {"width", 1}}}}};
}

Json wheelClass() {
  Json draw = Json::array();
  draw.push_back({{"rect", {-4.5, -10, 9, 20}}, {"radius", 3}, {"fill", "$ink"}});
  // Six tread lines from -7.5 to 7.5; the limit sits just above the last one to leave room for
  // rounding.
  for (double y = -7.5; y <= 7.6; y += 3)
    draw.push_back({{"line", {-3.5, r1(y), 3.5, r1(y)}}, {"stroke", "$asphaltLight"}, {"width", 1.2}});
  draw.push_back({{"rect", {-1.5, -4, 3, 8}}, {"radius", 1}, {"fill", "$concreteDark"}});
  return {{"clickThrough", true}, {"draw", draw}};
}

}  // namespace

Json carArt() {
  Json classes;
  Json actorChildren = Json::array();
  // Comes first so that the shadow lies under every body. It has no frame pair, because its class
  // holds a rectangle for each of the four frames.
  actorChildren.push_back({{"name", "umbra"}, {"class", "MasinaUmbra"}, {"at", {0, 0}}});
  for (int f = 1; f <= 4; ++f) modelChildren(MODELS[f - 1], f, actorChildren);
  classes["Masina"] = {{"clickThrough", true},
                       {"children", {{{"name", "actor"}, {"class", "MasinaActor"}, {"at", {0, 0}}}}}};
  classes["MasinaActor"] = {
      {"frames", 4}, {"stops", {1, 2, 3, 4}}, {"clickThrough", true}, {"children", actorChildren}};
  classes["MasinaUmbra"] = shadowClass();
  // These keys must match the class names that modelChildren() gives to the body children.
  for (int f = 1; f <= 4; ++f) classes["MasinaModel" + std::to_string(f)] = bodyClass(MODELS[f - 1]);
  classes["CarBrakeLight"] = light("$stop", "$stop");
  classes["CarReverseLight"] = light("$white", "$white");
  classes["Roata"] = wheelClass();
  return {{"classes", classes}};
}

}  // namespace levelgen
