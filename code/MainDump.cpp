// The state dump of scripted runs: one JSON object that tests and bug reports
// read. Keep the names stable.
#include <cmath>

#include <nlohmann/json.hpp>

#include "Main.h"
#include "../widgets/ScreenControl.h"

namespace {

using nlohmann::json;

// JSON has no NaN or infinity; write them as strings so a dump stays readable.
json num(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

json graphicTree(const ts::Graphic& g) {
  ts::Rect b = g.getBounds(nullptr);
  json children = json::array();
  for (std::size_t i = 0; i < g.numChildren(); ++i) children.push_back(graphicTree(*g.childAt(i)));
  json node = {{"name", g.name},
               {"class", g.className()},
               {"visible", g.visible},
               {"frame", g.currentFrame()},
               {"x", num(g.x)},
               {"y", num(g.y)},
               {"rotation", num(g.rotation())},
               {"scaleX", num(g.scaleX)},
               {"scaleY", num(g.scaleY)},
               {"bounds", {{"x", num(b.x)}, {"y", num(b.y)}, {"width", num(b.width)}, {"height", num(b.height)}}},
               {"children", std::move(children)}};
  if (g.isTextField()) node["text"] = g.text();
  return node;
}

}  // namespace

nlohmann::json Main::dump() const {
  json main = {
      {"currentLevel", currentLevel},
      {"selectableLevel", selectableLevel},
      {"totalLevels", totalLevels},
      {"currentCar", currentCar},
      {"selectableCar", selectableCar},
      {"totalCars", totalCars},
      {"soundOn", soundOn},
      {"hitIsPlaying", hitIsPlaying},
      {"pauseGame", pauseGame},
      {"exitScreenPop", exitScreenPop},
      {"bigAdContainerOn", bigAdContainerOn},
      {"isUp", isUp},
      {"isDown", isDown},
      {"spacePress", spacePress},
      {"steeringWheel", num(steeringWheel)},
      {"directionPedal", directionPedal},
      {"interfata", interfata != nullptr},
      {"_world", _world != nullptr},
      {"dinamicObjects", dinamicObjects.size()},
      {"bigAdContainer", bigAdContainer != nullptr},
      {"STAGEWIDTH", STAGEWIDTH},
      {"STAGEHEIGHT", STAGEHEIGHT},
      {"STAGEWIDTHScale", STAGEWIDTHScale},
      {"STAGEHEIGHTScale", STAGEHEIGHTScale},
      {"rescaleRatio", num(rescaleRatio)},
      {"rescaleRatioH", num(rescaleRatioH)},
      {"TYPE_DEVICE", TYPE_DEVICE},
      {"TYPE_CATEGORY", TYPE_CATEGORY},
      {"gameName", gameName},
      {"frameRate", stage_.frameRate},
      {"stageFocus", stage_.focus},
      {"millis", platform_.millis()},
  };
  json out = {{"main", std::move(main)}, {"display", graphicTree(*this)}};
  // Each concern adds its own section here.
  out["level"] = dumpLevel();
  out["car"] = dumpCar();
  out["bodyCount"] = bodyCount();
  out["progress"] = dumpProgress();
  out["viewport"] = dumpViewport();
  if (auto* dashboard = dynamic_cast<const ScreenControl*>(child("ScreenControl"))) out["dashboard"] = dashboard->dump();
  return out;
}
