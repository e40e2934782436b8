// What keeps the goal readable: the parking guide beside the bay (its three
// marks light as the parking rule's parts are met, the whole bay lights when
// the car is parked, a short hint says what is missing), the finish line's
// glow once it is the goal, the pointer at the screen's edge while the goal
// is out of view or under a control, the camera's room for a goal near the
// car, and the map of the whole car park.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "LevelRun.h"
#include "Main.h"

namespace {

constexpr double EDGE_EPS = 0.5;  // screen pixels a box may stick out and still count as on screen

std::string numbered(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

// Shows the pointer's distance, the catalog's "{1} m" with the whole metres
// for {1}. Built in place, as the pointer moves every tick, and set only when
// it differs from what the field shows.
void showDistance(ts::Graphic& field, double metres) {
  static const std::string key = "guide.distance";
  const std::string_view form = std::string_view(ts::tr(key)).substr(0, 40);  // leaves room for the number
  const std::size_t mark = form.find("{1}");
  char text[64];
  char* end = std::copy(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(std::min(mark, form.size())), text);
  if (mark != std::string_view::npos) {
    end = std::to_chars(end, end + 12, static_cast<int>(std::lround(metres))).ptr;
    end = std::copy(form.begin() + static_cast<std::ptrdiff_t>(mark + 3), form.end(), end);
  }
  const std::string_view now(text, static_cast<std::size_t>(end - text));
  if (field.text() != now) field.setText(std::string(now));
}

// The level-art coordinates of a graphic's box (the art is the container's
// only transform below the container, so these are level pixels).
ts::Rect levelBox(const ts::Graphic& g, const ts::Graphic& art) {
  return g.getBounds(&art);
}

// Moves a graphic to the top of another parent, keeping its position (both
// parents share their coordinates here).
void moveChild(ts::Graphic& g, ts::Graphic& to) {
  ts::Graphic* from = g.parent();
  if (!from || from == &to) return;
  for (std::size_t i = 0; i < from->numChildren(); ++i)
    if (from->childAt(i) == &g) {
      to.addChild(from->removeChildAt(i));
      return;
    }
}

double distanceToBox(double x, double y, const ts::Rect& b) {
  const double dx = std::max({b.x - x, 0.0, x - b.right()});
  const double dy = std::max({b.y - y, 0.0, y - b.bottom()});
  return std::hypot(dx, dy);
}

}  // namespace

ts::Graphic* LevelRun::currentGoal(std::string* name) const {
  if (name) name->clear();
  if (!levelGraphics) return nullptr;
  if (parkingNumber <= LevelRun::baysOf(state_.currentLevel)) {
    const std::string bay = numbered("parcare", parkingNumber);
    ts::Graphic* g = levelGraphics->child(bay);
    if (g && name) *name = bay;
    return g;
  }
  const ts::Graphic* arrows = levelGraphics->child(numbered("sageti", parkingNumber));
  ts::Graphic* line = arrows ? arrows->child("finishline") : nullptr;
  if (line && name) *name = "finishline";
  return line;
}

const std::vector<ts::Graphic*>& LevelRun::controlGraphics() const {
  std::vector<ts::Graphic*>& out = controlGraphics_;
  out.clear();
  auto add = [&out](ts::Graphic* g) {
    if (g) out.push_back(g);
  };
  for (std::size_t i = 0; i < main_.numChildren(); ++i) {
    ts::Graphic* g = main_.childAt(i);
    if (g->name != "ScreenControl") continue;
    for (const char* c : {"RotaryDial", "accPedal", "backPedal", "switchBtn"}) add(g->child(c));
  }
  if (interfata) {
    if (ts::Graphic* buttons = interfata->child("topBtns"))
      for (std::size_t i = 0; i < buttons->numChildren(); ++i) add(buttons->childAt(i));
    add(interfata->child("topinfo"));
    add(interfata->child("goalinfo"));
  }
  return out;
}

const std::vector<LevelRun::ControlBox>& LevelRun::controlsOnScreen() const {
  std::vector<ControlBox>& out = controlBoxes_;
  out.clear();
  for (const ts::Graphic* g : controlGraphics()) {
    bool shown = g->visible && g->alpha > COVERING_ALPHA;
    for (const ts::Graphic* p = g->parent(); p && shown; p = p->parent()) shown = p->visible;
    if (shown) out.push_back({g->name.c_str(), g->getBounds()});
  }
  return out;
}

void LevelRun::createGuide() {
  // Room for every control, so the frames take nothing from the heap.
  controlGraphics_.reserve(CONTROLS_ROOM);
  controlBoxes_.reserve(CONTROLS_ROOM);
  guide = GuideState{};
  guideStage_ = 0;
  litFrames_ = 0;
  litBay_.clear();
  guideFrames_ = 0;
  overview = false;
  if (!levelGraphics) return;
  // Above the bays and arrows, below the wheels and the car.
  std::unique_ptr<ts::Graphic> marks = ts::Graphic::create("ParkingGuide");
  marks->name = "guide";
  marks->visible = false;
  guideMarks_ = &levelGraphics->addChild(std::move(marks));
  std::unique_ptr<ts::Graphic> glow = ts::Graphic::create("FinishGlow");
  glow->name = "finishGlow";
  glow->visible = false;
  finishGlow_ = &levelGraphics->addChild(std::move(glow));
  // The map's badges: the bays in order and the finish.
  auto badges = std::make_unique<ts::Graphic>();
  badges->name = "mapBadges";
  badges->visible = false;
  for (int i = 1; i <= LevelRun::baysOf(state_.currentLevel); ++i)
    if (const ts::Graphic* bay = levelGraphics->child(numbered("parcare", i))) {
      std::unique_ptr<ts::Graphic> badge = ts::Graphic::create("MapBadge");
      badge->name = numbered("bay", i);
      badge->x = bay->x;
      badge->y = bay->y;
      if (ts::Graphic* text = badge->child("text")) text->setText(std::to_string(i));
      badges->addChild(std::move(badge));
    }
  if (const ts::Graphic* line =
          levelGraphics->find(numbered("sageti", LevelRun::baysOf(state_.currentLevel) + 1) + "/finishline")) {
    const ts::Rect b = levelBox(*line, *levelGraphics);
    std::unique_ptr<ts::Graphic> flag = ts::Graphic::create("MapFinish");
    flag->name = "finish";
    flag->x = b.x + b.width / 2;
    flag->y = b.y + b.height / 2;
    badges->addChild(std::move(flag));
  }
  overviewBadges_ = &levelGraphics->addChild(std::move(badges));

  // The hint and the pointer lie on the screen, above the HUD and below the
  // dashboard, at one uniform scale.
  std::unique_ptr<ts::Graphic> overlay = ts::Graphic::create("GoalOverlay");
  overlay->name = "goalOverlay";
  const double s = std::min(state_.rescaleRatio, state_.rescaleRatioH);
  for (const char* part : {"hint", "pointer"})
    if (ts::Graphic* g = overlay->child(part)) g->scaleX = g->scaleY = s;
  std::size_t below = main_.numChildren();
  for (std::size_t i = 0; i < main_.numChildren(); ++i)
    if (main_.childAt(i)->name == "ScreenControl") below = i;
  goalOverlay_ = &main_.addChildAt(std::move(overlay), below);

  // The HUD's map button shows the map while a finger (or the mouse) holds it.
  mapFinger_ = 0;
  mapTouchBegin_ = main_.stage().touchBegin.connect([this](const ts::TouchEvent& t) {
    ts::Graphic* button = interfata ? interfata->find("topBtns/mapBtn") : nullptr;
    if (mapFinger_ != 0 || !button || !button->visible) return;
    if (!button->getBounds().contains(t.x, t.y)) return;
    mapFinger_ = t.id;
    setOverview(true);
  });
  mapTouchEnd_ = main_.stage().touchEnd.connect([this](const ts::TouchEvent& t) {
    if (t.id != mapFinger_) return;
    mapFinger_ = 0;
    setOverview(false);
  });
}

void LevelRun::updateGuide() {
  if (!levelGraphics || !playerCar) return;
  const double W = state_.STAGEWIDTHScale, H = state_.STAGEHEIGHTScale;
  ++guideFrames_;
  // A bay just parked in stays lit for a moment, all three marks on.
  if (guideStage_ != 0 && parkingNumber != guideStage_ && guideStage_ <= LevelRun::baysOf(state_.currentLevel)) {
    litBay_ = numbered("parcare", guideStage_);
    litFrames_ = GUIDE_LIT_FRAMES;
  }
  guideStage_ = parkingNumber;

  GuideState now;
  ts::Graphic* goal = currentGoal(&now.target);
  const bool isBay = goal && now.target != "finishline";
  ts::Rect goalLevel{};
  if (goal) {
    goalLevel = levelBox(*goal, *levelGraphics);
    now.distance = (isBay ? std::hypot(playerCar->x - goal->x, playerCar->y - goal->y)
                          : distanceToBox(playerCar->x, playerCar->y, goalLevel)) /
                   GameState::world_scale;
  }
  if (isBay) {
    const ParkingParts parts = parkingParts(parkingNumber);
    now.position = parts.position;
    now.heading = parts.heading;
    now.still = parts.still;
    now.near = now.distance < GUIDE_NEAR_METRES;
  }

  // The marks beside the bay: near the bay being driven to, or the bay just
  // parked in, lit.
  if (guideMarks_) {
    ts::Graphic* lit = litFrames_ > 0 ? levelGraphics->child(litBay_) : nullptr;
    ts::Graphic* shown = lit ? lit : (now.near ? goal : nullptr);
    guideMarks_->visible = shown != nullptr && !overview;
    if (shown) {
      guideMarks_->x = shown->x;
      guideMarks_->y = shown->y;
      guideMarks_->setRotation(shown->rotation());
      const bool parts[3] = {lit || now.position, lit || now.heading, lit || now.still};
      const char* names[3] = {"position", "heading", "still"};
      for (int i = 0; i < 3; ++i)
        if (ts::Graphic* mark = guideMarks_->child(names[i])) mark->gotoAndStop(parts[i] ? 2 : 1);
      if (ts::Graphic* all = guideMarks_->child("lit")) all->visible = lit != nullptr;
    }
  }
  if (litFrames_ > 0) --litFrames_;

  // The finish line shows itself once it is the goal.
  if (finishGlow_) {
    finishGlow_->visible = goal && !isBay && !overview;
    if (finishGlow_->visible) {
      finishGlow_->x = goalLevel.x;
      finishGlow_->y = goalLevel.y;
      finishGlow_->scaleX = goalLevel.width / 100;
      finishGlow_->scaleY = goalLevel.height / 100;
      finishGlow_->alpha = 0.6 + 0.4 * std::sin(guideFrames_ * 0.2);
    }
  }

  // In view and uncovered, or pointed to.
  ts::Rect goalScreen{};
  if (goal) goalScreen = goal->getBounds();
  // The controls give way to a goal near the car: each one over it fades to
  // a ghost of itself (it still works) until the goal is clear of it.
  for (ts::Graphic* control : controlGraphics()) {
    const bool over = goal && now.distance < GOAL_ROOM_METRES && control->getBounds().intersects(goalScreen);
    // At once out of the way, slowly back.
    control->alpha = over ? std::min(control->alpha, GIVEN_WAY_ALPHA) : std::min(1.0, control->alpha + GIVE_WAY_STEP);
  }

  const std::vector<ControlBox>& controls = controlsOnScreen();
  if (goal) {
    const bool inView = goalScreen.x >= -EDGE_EPS && goalScreen.y >= -EDGE_EPS && goalScreen.right() <= W + EDGE_EPS &&
                        goalScreen.bottom() <= H + EDGE_EPS;
    bool covered = false;
    for (const ControlBox& c : controls) covered = covered || c.box.intersects(goalScreen);
    now.onScreen = inView && !covered;
  }

  // The hint, beside a bay in view: what the parking rule still misses.
  const double gcx = goalScreen.x + goalScreen.width / 2, gcy = goalScreen.y + goalScreen.height / 2;
  const bool bayInView = gcx >= 0 && gcx <= W && gcy >= 0 && gcy <= H;
  if (now.near && bayInView && !overview) {
    if (!now.position)
      now.hint = "Drive into the bay";
    else if (!now.heading)
      now.hint = "Straighten up";
    else if (!now.still)
      now.hint = "Stop";
  }
  if (goalOverlay_) {
    if (ts::Graphic* hint = goalOverlay_->child("hint")) {
      hint->visible = *now.hint != '\0' && litFrames_ == 0;
      if (hint->visible) {
        // One line of the three shows: the first part of the rule not met.
        const char* parts[3] = {"position", "heading", "still"};
        const bool missing[3] = {!now.position, now.position && !now.heading, now.position && now.heading};
        for (int i = 0; i < 3; ++i)
          if (ts::Graphic* line = hint->child(parts[i])) line->visible = missing[i];
        const ts::Rect h = hint->getBounds(goalOverlay_.get());
        const double halfW = h.width / 2, halfH = h.height / 2;
        // Above the bay, or else beside it (past its marks), or below it:
        // the first place clear of the screen's edge, the controls and the car.
        const double gap = 6 * state_.rescaleRatio;
        const ts::Rect car = playerCar->getBounds();
        auto clear = [&](double x, double y) {
          const ts::Rect box{x - halfW, y - halfH, h.width, h.height};
          if (box.x < 0 || box.y < 0 || box.right() > W || box.bottom() > H) return false;
          if (box.intersects(car)) return false;
          for (const ControlBox& c : controls)
            if (c.box.intersects(box)) return false;
          return true;
        };
        const double gx = goalScreen.x + goalScreen.width / 2, gy = goalScreen.y + goalScreen.height / 2;
        const double marks = 52 * state_.rescaleRatio;  // the marks beside the bay
        const ts::Point places[] = {{gx, goalScreen.y - halfH - gap},
                                    {goalScreen.right() + marks + halfW, gy},
                                    {goalScreen.x - halfW - gap, gy},
                                    {gx, goalScreen.bottom() + halfH + gap}};
        ts::Point at = places[0];
        for (const ts::Point& p : places)
          if (clear(p.x, p.y)) {
            at = p;
            break;
          }
        hint->x = std::clamp(at.x, halfW, W - halfW);
        hint->y = std::clamp(at.y, halfH, H - halfH);
      }
    }
  }
  guide = now;
  if (goal && !now.onScreen && !overview) placePointer(goalScreen, controls);
  if (goalOverlay_)
    if (ts::Graphic* pointer = goalOverlay_->child("pointer")) {
      pointer->visible = guide.pointerVisible;
      if (pointer->visible) {
        pointer->x = guide.pointerX;
        pointer->y = guide.pointerY;
        if (ts::Graphic* arrow = pointer->child("arrow")) arrow->setRotation(guide.pointerAngle);
        if (ts::Graphic* text = pointer->child("distance")) showDistance(*text, guide.distance);
      }
    }
}

// The pointer sits on the line from the screen's centre to the goal, inside a
// margin of the screen's edge, and off every control; its arrow points at
// the goal.
void LevelRun::placePointer(const ts::Rect& goal, const std::vector<ControlBox>& controls) {
  const double s = std::min(state_.rescaleRatio, state_.rescaleRatioH);
  const double r = 26 * s;  // the pointer's radius
  const double W = state_.STAGEWIDTHScale, H = state_.STAGEHEIGHTScale;
  const double left = 34 * s, right = W - 34 * s, top = 34 * s, bottom = H - 56 * s;
  const double cx = W / 2, cy = H / 2;
  const double gx = goal.x + goal.width / 2, gy = goal.y + goal.height / 2;
  double px = std::clamp(gx, left, right), py = std::clamp(gy, top, bottom);
  const double dx = gx - cx, dy = gy - cy;
  if (gx < left || gx > right || gy < top || gy > bottom) {
    double t = 1;
    if (dx != 0) t = std::min(t, ((dx > 0 ? right : left) - cx) / dx);
    if (dy != 0) t = std::min(t, ((dy > 0 ? bottom : top) - cy) / dy);
    px = cx + dx * t;
    py = cy + dy * t;
  }
  // Off the controls: up from the ones in the lower half, down from the others.
  for (int pass = 0; pass < 3; ++pass) {
    bool moved = false;
    for (const ControlBox& c : controls) {
      const ts::Rect reach{c.box.x - r, c.box.y - r, c.box.width + 2 * r, c.box.height + 2 * r + 24 * s};
      if (!reach.contains(px, py)) continue;
      py = c.box.y + c.box.height / 2 > cy ? c.box.y - r - 24 * s : c.box.bottom() + r;
      moved = true;
    }
    if (!moved) break;
  }
  py = std::clamp(py, top, bottom);
  guide.pointerVisible = true;
  guide.pointerX = px;
  guide.pointerY = py;
  guide.pointerAngle = std::atan2(gy - py, gx - px) * 180 / M_PI;
}

void LevelRun::setOverview(bool on) {
  if (on == overview || !levelContainer || !levelGraphics) return;
  ts::Graphic* bg = levelGraphics->child("bg");
  if (!bg) return;
  const double W = state_.STAGEWIDTHScale, H = state_.STAGEHEIGHTScale;
  if (on) {
    overviewSaved_ = {levelContainer->x, levelContainer->y, levelContainer->scaleX};
    clearShake();
    // The whole background fitted to the screen, in the middle of it.
    const ts::Rect b = levelBox(*bg, *levelGraphics);
    const double s = std::min(W / b.width, H / b.height);
    levelContainer->scaleX = levelContainer->scaleY = s;
    levelContainer->x = (W - b.width * s) / 2 - b.x * s;
    levelContainer->y = (H - b.height * s) / 2 - b.y * s;
    // Every bay and the way out, numbered.
    for (int i = 1; i <= LevelRun::baysOf(state_.currentLevel) + 1; ++i)
      for (const char* prefix : {"parcare", "sageti"})
        if (ts::Graphic* g = levelGraphics->child(numbered(prefix, i))) g->visible = true;
    // The badges over everything of the level, the car too.
    if (overviewBadges_) {
      overviewBadges_->visible = true;
      moveChild(*overviewBadges_, *levelContainer);
    }
    // Round the car park a plain floor, and nothing over it.
    std::unique_ptr<ts::Graphic> backdrop = ts::Graphic::create("MapBackdrop");
    backdrop->name = "mapBackdrop";
    backdrop->scaleX = W / 100.0;
    backdrop->scaleY = H / 100.0;
    main_.addChildAt(std::move(backdrop), 0);
    overview = true;
  } else {
    overview = false;
    levelContainer->x = overviewSaved_.x;
    levelContainer->y = overviewSaved_.y;
    levelContainer->scaleX = levelContainer->scaleY = overviewSaved_.scale;
    changeVisibleThings(parkingNumber);
    if (overviewBadges_) {
      overviewBadges_->visible = false;
      moveChild(*overviewBadges_, *levelGraphics);
    }
    for (std::size_t i = 0; i < main_.numChildren(); ++i)
      if (main_.childAt(i)->name == "mapBackdrop") {
        main_.removeChildAt(i);
        break;
      }
    // The time spent on the map is not driven.
    initialTime = main_.platform().millis();
  }
  // What would cover the map is hidden meanwhile: the HUD, the dashboard, the
  // guide, the glow, the pointer (the fingers on the dashboard keep their hold).
  if (goalOverlay_) goalOverlay_->visible = !on;
  if (interfata) interfata->visible = !on;
  if (ts::Graphic* dash = main_.child("ScreenControl")) dash->visible = !on;
  if (guideMarks_ && on) guideMarks_->visible = false;
  if (finishGlow_ && on) finishGlow_->visible = false;
  if (!on) updateGuide();
}

void LevelRun::followMap() {
  const bool wanted = main_.controls.map || mapFinger_ != 0;
  if (wanted != overview) setOverview(wanted);
}

void LevelRun::releaseGuide() {
  overview = false;
  mapFinger_ = 0;
  mapTouchBegin_.reset();
  mapTouchEnd_.reset();
  guide = GuideState{};
  guideMarks_.reset();
  finishGlow_.reset();
  goalOverlay_.reset();
  overviewBadges_.reset();
}

nlohmann::json LevelRun::dumpGuide() const {
  return {{"target", guide.target},
          {"near", guide.near},
          {"position", guide.position},
          {"heading", guide.heading},
          {"still", guide.still},
          {"onScreen", guide.onScreen},
          {"distance", guide.distance},
          {"hint", guide.hint},
          {"pointer",
           {{"visible", guide.pointerVisible},
            {"x", guide.pointerX},
            {"y", guide.pointerY},
            {"angle", guide.pointerAngle}}}};
}
