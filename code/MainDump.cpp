// The state dump of scripted runs: one JSON object that tests and bug reports
// read. Keep the names stable.
#include <box2d/box2d.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "../widgets/BigAdContainerHolder.h"
#include "../widgets/ScreenControl.h"
#include "../widgets/containerNivele.h"
#include "Car.h"
#include "LevelRun.h"
#include "LevelStore.h"
#include "Main.h"
#include "custom_contact_listener.h"

namespace {

using nlohmann::json;

// JSON has no NaN or infinity; write them as strings so a dump stays readable.
json num(double v) {
  // Left as numbers, NaN and the infinities would be serialised by nlohmann/json as null, which
  // elsewhere in this dump means that something is absent. A reader of any value passed through
  // here must therefore accept a string as well as a number.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

// Walks the display tree depth first, so a node holds its whole subtree and its children stand in
// index order. A leaf still has "children", as an empty array.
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
  // The "text" key exists only for text fields, so an empty text field can be told from a graphic
  // that holds no text. "button" likewise is either true or missing, never false.
  if (g.isTextField()) node["text"] = g.text();
  if (g.useHandCursor) node["button"] = true;  // takes clicks, under a hand cursor
  return node;
}

}  // namespace

// ---- the level run and the car ------------------------------------------------

namespace {

// A missing body becomes null, not zeros, which would read as a body at rest at the origin. Values
// are in Box2D's own units, with the angle in radians and no world_scale applied.
nlohmann::json bodyState(b2Body* body) {
  if (!body) return nullptr;
  const b2Vec2 p = body->GetPosition();
  const b2Vec2 v = body->GetLinearVelocity();
  return {{"x", num(p.x)},  {"y", num(p.y)},  {"angle", num(body->GetAngle())},
          {"vx", num(v.x)}, {"vy", num(v.y)}, {"omega", num(body->GetAngularVelocity())}};
}

}  // namespace

// Reads through run unchecked, so run must exist even when no level is running. Objects the level
// owns are reduced to whether they exist, and "par" is looked up for currentLevel whether or not
// it is being played.
nlohmann::json Main::dumpLevel() const {
  return {{"running", run->running()},
          {"levelGraphics", run->levelGraphics ? run->levelGraphics->className() : ""},
          {"levelContainer", run->levelContainer != nullptr},
          {"playerCar", run->playerCar != nullptr},
          {"masina", run->masina != nullptr},
          {"debug", debug},
          {"timeStep", num(timeStep)},
          {"velocityIterations", velocityIterations},
          {"positionIterations", positionIterations},
          {"world_scale", world_scale},
          {"goToGarage", goToGarage},
          {"accIsPlaying", accIsPlaying},
          {"poateIesi", run->poateIesi},
          {"parkingNumber", run->parkingNumber},
          {"timeBeforEndScreen", run->timeBeforEndScreen},
          {"gameTime", num(run->gameTime)},
          {"initialTime", run->initialTime},
          {"canShowResults", run->canShowResults},
          {"adsExiste", adsExiste},
          {"isLeft", isLeft},
          {"isRight", isRight},
          {"crashFeedback", run->crashFeedbackActive()},
          {"crashAt", run->crashAt},
          {"shake", {{"x", run->shake.x}, {"y", run->shake.y}}},
          {"par", levelStore.parMs(currentLevel)},
          {"starsNow", starsNow}};
}

// Keeps the same keys with or without a car: without one, the speed, the steering angle and the
// five bodies are null, while life and the hit state are still reported from run and Main.
nlohmann::json Main::dumpCar() const {
  nlohmann::json car = {{"life", num(run->life)}, {"hit", run->hit}, {"hitIsPlaying", hitIsPlaying}};
  const Car* c = run->masina.get();
  // The null is wrapped so that both arms of the conditional have the json type.
  car["engineSpeed"] = c ? num(c->engineSpeed) : nlohmann::json(nullptr);
  car["steeringAngle"] = c ? num(c->steeringAngle) : nlohmann::json(nullptr);
  car["hull"] = bodyState(c ? c->bodyB : nullptr);
  car["rightWheel"] = bodyState(c ? c->rightWheel : nullptr);
  car["leftWheel"] = bodyState(c ? c->leftWheel : nullptr);
  car["rightRearWheel"] = bodyState(c ? c->rightRearWheel : nullptr);
  car["leftRearWheel"] = bodyState(c ? c->leftRearWheel : nullptr);
  return car;
}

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
      {"interfata", run->interfata != nullptr},
      {"_world", run->_world != nullptr},
      {"dinamicObjects", run->dinamicObjects.size()},
      {"bigAdContainer", static_cast<bool>(bigAdContainer)},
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
      {"stageFocus", stageFocus},
      {"keyboardFocus", stage_.focus},
      {"millis", platform_.millis()},
  };
  // main is moved from here and must not be read afterwards. The display tree is rooted at Main,
  // so graphics that hang elsewhere on the stage do not appear in it.
  json out = {{"main", std::move(main)}, {"display", graphicTree(*this)}};
  // Each concern adds its own section here.
  out["level"] = dumpLevel();
  out["car"] = dumpCar();
  out["bodyCount"] = bodyCount();
  out["progress"] = dumpProgress();
  out["ghost"] = dumpGhost();
  out["replay"] = dumpReplay();
  out["viewport"] = dumpViewport();
  // Has to follow the assignment of "viewport", which replaces the whole section and would discard
  // this key.
  out["viewport"]["overview"] = run->overview;
  // Sections that depend on something being present are left out when it is not, so readers must
  // test for the key.
  if (run->levelGraphics) out["guide"] = dumpGuide();
  out["sound"] = dumpSound();
  if (bigAdContainer) {
    json promotion = json::object();
    // A null child and a child of another class both fail the cast; the section then holds just
    // the tree added below. That tree is added last because the holder's dump replaces the whole
    // object.
    if (auto* holder = dynamic_cast<const BigAdContainerHolder*>(bigAdContainer->child("container")))
      promotion = holder->dump();
    promotion["mobileBigAd"] = graphicTree(*bigAdContainer);
    out["promotion"] = std::move(promotion);
  }
  if (auto* dashboard = dynamic_cast<const ScreenControl*>(child("ScreenControl")))
    out["dashboard"] = dashboard->dump();
  out["flow"] = dumpFlow();
  out["ads"] = dumpAds();
  out["pad"] = dumpPad();
  out["settings"] = dumpSettings();
  return out;
}

nlohmann::json Main::dumpFlow() const {
  json shown = json::array();
  // The strings are the names that readers of the dump see, and a screen missing from this table
  // is never listed. The result follows the table's order, not the order of showing: with the win
  // screen under the exit prompt it is winScreen, then exitScreen.
  const std::pair<const char*, const ShownScreen*> screens[] = {
      {"titleScreen", &titleScreen},   {"instructionScreen", &instructionScreen},
      {"garageScreen", &garageScreen}, {"selectLevelScreen", &selectLevelScreen},
      {"winScreen", &winScreen},       {"lostScreen", &lostScreen},
      {"congraScreen", &congraScreen}, {"PauseScreen", &PauseScreen},
      {"exitScreen", &exitScreen}};
  for (const auto& [name, screen] : screens)
    if (screen->get()) shown.push_back(name);
  json flow = {{"screens", std::move(shown)},
               {"startedUp", startedUp_},
               {"modal", stage_.modal() ? json(stage_.modal()->name) : json(nullptr)},
               {"touchMode", stage_.touchMode == ts::TouchMode::Points ? "points" : "gestures"},
               {"focus", focusPath()},
               {"openedUrls", platform_.openedUrls()},
               {"exitRequested", platform_.exitRequested()}};
  if (preloaderScreen_.get()) {
    // A frame of 0 in this section means that the bar was not found.
    const ts::Graphic* bar = preloaderScreen_.get()->child("preloaderBar");
    flow["preloader"] = {{"timeP", timeP},
                         {"fpsP", fpsP},
                         {"loadingTime", num(loadingTime)},
                         {"percent", num(percent)},
                         {"frame", bar ? bar->currentFrame() : 0},
                         {"running", preloaderSub_.active()}};
  }
  // The level picker is reported just while its screen is up and holds a child of the expected
  // class.
  if (const ts::Graphic* screen = selectLevelScreen.get())
    if (auto* picker = dynamic_cast<const containerNivele*>(screen->child("containerNivele")))
      flow["levelSelect"] = picker->dump();
  return flow;
}

// The focused graphic as a click path from Main's display list (from the
// stage for what is not in Main), or null.
nlohmann::json Main::focusPath() const {
  const ts::Graphic* f = stage_.focused();
  if (!f) return nullptr;
  std::string path;
  // Climbs from the focused graphic and puts each parent's name in front. For "ok" inside "box"
  // inside Main, the path grows from "ok" to "box/ok" and stops before Main's own name. Focus on
  // Main or the stage itself gives an empty string, which differs from the null for no focus.
  for (const ts::Graphic* g = f; g && g != this && g != &stage_; g = g->parent())
    path = g->name + (path.empty() ? "" : "/" + path);
  return path;
}

nlohmann::json Main::dumpPad() const {
  // Starts as an object so that a stage with no recorded axes gives an empty object, not null.
  json axes = json::object();
  for (const auto& [name, value] : stage_.padAxes()) axes[name] = value;
  return {{"attached", stage_.padsAttached()}, {"axes", std::move(axes)}, {"buttons", stage_.padButtonsHeld()}};
}

// Called from dump just when the run has level graphics.
nlohmann::json Main::dumpGuide() const {
  return run->dumpGuide();
}

nlohmann::json Main::dumpViewport() const {
  return run->dumpViewport();
}
