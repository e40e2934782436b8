// levelshot: a picture of every whole car park for docs/levels.md, drawn
// headless by the game's own renderer.
//
//   levelshot --root <repository> [--scale S] [--out DIR]
//
// Each picture shows the level art as the game builds it, with both bays and
// the finish line, the first car at its start, and the reference drive's route
// over it (forward legs light, reverse legs dark). The game never shows a
// whole level at once (its camera follows the car), hence this tool.
#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "levelgen/LevelSource.h"
#include "platform/ArtLibrary.h"
#include "platform/Graphic.h"
#include "platform/Renderer.h"
#include "platform/Stage.h"

namespace fs = std::filesystem;
using levelgen::Vec2;

namespace {

constexpr double PX = 30;  // level pixels per metre
constexpr double PI = 3.14159265358979323846;

// The route of a level as an art class of open lines, in level pixels.
std::string routeArt(const levelgen::LevelSource& level, const std::string& className) {
  nlohmann::json draw = nlohmann::json::array();
  Vec2 from = level.start.pos;
  for (const auto& leg : level.route) {
    std::vector<Vec2> pts = {from};
    pts.insert(pts.end(), leg.points.begin(), leg.points.end());
    pts = levelgen::roundedRoute(pts, leg.round);
    nlohmann::json line = nlohmann::json::array();
    for (auto p : pts) line.push_back(p.x * PX), line.push_back(p.y * PX);
    if (line.size() >= 4)
      draw.push_back(
          {{"line", line}, {"stroke", leg.reverse ? "$stop" : "$sky"}, {"width", 4}, {"round", true}, {"alpha", 0.85}});
    from = leg.points.back();
  }
  nlohmann::json doc = {{"classes", {{className, {{"clickThrough", true}, {"draw", draw}}}}}};
  return doc.dump();
}

// The first car at the level's start, lights off, its shadow where the game
// puts it.
void addCar(ts::Graphic& level) {
  const ts::Graphic* start = level.child("pozitieMasina");
  auto car = ts::Graphic::create("Masina");
  car->x = start->x;
  car->y = start->y;
  car->setRotation(start->rotation());
  if (ts::Graphic* actor = car->child("actor")) {
    actor->gotoAndStop(1);
    for (const char* light : {"backLight1", "backLight2", "stopLight1", "stopLight2"})
      if (ts::Graphic* l = actor->child(light)) l->visible = false;
    if (ts::Graphic* shadow = actor->child("umbra")) {
      const double a = start->rotation() * PI / 180;
      shadow->gotoAndStop(1);
      shadow->x = 6 * std::sin(a + PI / 6);
      shadow->y = 6 * std::cos(a + PI / 6);
    }
  }
  level.addChild(std::move(car));
}

// One level as levelshot draws it: the art, the route, the car at its start,
// scaled, with the top-left corner of its surroundings at the origin.
std::unique_ptr<ts::Graphic> levelPicture(int n, const fs::path& root, double scale, ts::ArtLibrary& art, int& w,
                                          int& h);

bool shoot(int n, const fs::path& root, double scale, const fs::path& out, ts::ArtLibrary& art) {
  int w = 0, h = 0;
  auto graphic = levelPicture(n, root, scale, art, w, h);
  ts::Stage stage;
  stage.addChild(std::move(graphic));
  auto renderer = ts::createOffscreenRenderer(w, h);
  std::string error;
  const fs::path file = out / ("level" + std::to_string(n) + ".png");
  if (!renderer->screenshot(stage, file.string(), error)) {
    std::cerr << "levelshot: level " << n << ": " << error << "\n";
    return false;
  }
  std::cout << "wrote " << file.string() << "\n";
  return true;
}

// All twenty on one sheet, five a row, each the width of a column.
bool sheet(const fs::path& root, const fs::path& file, ts::ArtLibrary& art) {
  constexpr int COLUMNS = 5, CELL_W = 400, CELL_H = 330;
  ts::Stage stage;
  for (int n = 1; n <= 20; ++n) {
    int w = 0, h = 0;
    auto probe = levelPicture(n, root, 1, art, w, h);
    const double scale = std::min((CELL_W - 10.0) / w, (CELL_H - 10.0) / h);
    auto g = levelPicture(n, root, scale, art, w, h);
    g->x += ((n - 1) % COLUMNS) * CELL_W + 5;
    g->y += ((n - 1) / COLUMNS) * CELL_H + 5;
    stage.addChild(std::move(g));
  }
  auto renderer = ts::createOffscreenRenderer(COLUMNS * CELL_W, 4 * CELL_H);
  std::string error;
  if (!renderer->screenshot(stage, file.string(), error)) {
    std::cerr << "levelshot: the sheet: " << error << "\n";
    return false;
  }
  std::cout << "wrote " << file.string() << "\n";
  return true;
}

std::unique_ptr<ts::Graphic> levelPicture(int n, const fs::path& root, double scale, ts::ArtLibrary& art, int& w,
                                          int& h) {
  const fs::path src = root / "levels" / "src" / ("level" + std::to_string(n) + ".txt");
  std::ifstream in(src);
  std::stringstream text;
  text << in.rdbuf();
  const auto level = levelgen::parseLevelSource(text.str(), src.string());
  const std::string routeClass = "ShotRoute" + std::to_string(n);
  art.loadText(routeArt(level, routeClass), "route of level " + std::to_string(n), true);

  auto graphic = ts::Graphic::create("Level" + std::to_string(n));
  ts::Graphic& g = *graphic;
  // Both bays and the finish line; the arrows would hide the floor.
  for (const char* s : {"sageti1", "sageti2"}) g.child(s)->visible = false;
  ts::Graphic* finish = g.child("sageti3");
  for (std::size_t i = 0; i < finish->numChildren(); ++i)
    if (finish->childAt(i)->name != "finishline") finish->childAt(i)->visible = false;
  g.addChild(ts::Graphic::create(routeClass));
  addCar(g);
  // The car park and its surroundings: the background reaches past the
  // level's origin, so the picture starts at its top-left corner.
  const ts::Rect bounds = g.child("bg")->getBounds(&g);
  g.scaleX = g.scaleY = scale;
  g.x = -bounds.x * scale;
  g.y = -bounds.y * scale;
  w = static_cast<int>(std::ceil(bounds.width * scale));
  h = static_cast<int>(std::ceil(bounds.height * scale));
  return graphic;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Draws every whole level for docs/levels.md"};
  std::string root = ".", out, sheetFile;
  double scale = 0.5;
  cli.add_option("--root", root, "the repository's top directory");
  cli.add_option("--out", out, "where the pictures go (default: <root>/docs/levels)");
  cli.add_option("--scale", scale, "screen pixels per level pixel");
  cli.add_option("--sheet", sheetFile, "also draw all twenty on one contact sheet there");
  CLI11_PARSE(cli, argc, argv);
  const fs::path dir = out.empty() ? fs::path(root) / "docs" / "levels" : fs::path(out);
  fs::create_directories(dir);
  try {
    ts::ArtLibrary art;
    art.loadDirectory(fs::path(root) / "assets" / "art");
    ts::Graphic::setLibrary(&art);
    bool ok = true;
    for (int n = 1; n <= 20; ++n) ok &= shoot(n, root, scale, dir, art);
    if (!sheetFile.empty()) ok &= sheet(root, sheetFile, art);
    ts::Graphic::setLibrary(nullptr);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "levelshot: " << e.what() << "\n";
    return 2;
  }
}
