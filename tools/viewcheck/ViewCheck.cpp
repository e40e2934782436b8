#include "ViewCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "app/App.h"
#include "code/LevelRun.h"
#include "code/Main.h"

namespace viewcheck {
namespace {

// The controls a finger uses, on screen: the dashboard's four and the HUD's
// buttons and information bar; not one that has given way to the goal (drawn
// as a ghost of itself).
struct Control {
  std::string name;
  ts::Rect box;
};

std::vector<Control> controlBoxes(Main& main) {
  std::vector<Control> out;
  auto add = [&](const ts::Graphic* g) {
    if (g && g->visible && g->alpha > LevelRun::COVERING_ALPHA) out.push_back({g->name, g->getBounds()});
  };
  if (ts::Graphic* dash = main.child("ScreenControl"))
    for (const char* c : {"RotaryDial", "accPedal", "backPedal", "switchBtn"}) add(dash->child(c));
  if (main.run->interfata) {
    if (ts::Graphic* buttons = main.run->interfata->child("topBtns"))
      for (std::size_t i = 0; i < buttons->numChildren(); ++i) add(buttons->childAt(i));
    add(main.run->interfata->child("topinfo"));
    add(main.run->interfata->child("goalinfo"));
  }
  return out;
}

// The share of the car's on-screen box that lies under the controls, from a
// grid of samples (the controls' boxes may overlap one another), and the
// control over the most samples. A car with nothing on screen is hidden
// altogether.
double coveredShare(const ts::Rect& car, const ts::Rect& screen, const std::vector<Control>& controls,
                    std::string& most) {
  most.clear();
  const double x0 = std::max(car.x, screen.x), x1 = std::min(car.right(), screen.right());
  const double y0 = std::max(car.y, screen.y), y1 = std::min(car.bottom(), screen.bottom());
  if (x1 <= x0 || y1 <= y0) {
    most = "off screen";
    return 1;
  }
  constexpr int N = 24;
  int under = 0;
  std::vector<int> each(controls.size(), 0);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const double px = x0 + (x1 - x0) * (i + 0.5) / N, py = y0 + (y1 - y0) * (j + 0.5) / N;
      bool hit = false;
      for (std::size_t k = 0; k < controls.size(); ++k)
        if (controls[k].box.contains(px, py)) {
          ++each[k];
          hit = true;
        }
      under += hit;
    }
  const auto top = std::max_element(each.begin(), each.end());
  if (top != each.end() && *top > 0) most = controls[static_cast<std::size_t>(top - each.begin())].name;
  return static_cast<double>(under) / (N * N);
}

// The goal of the running stage: bay 1, bay 2, then the finish line.
const ts::Graphic* goalOf(const Main& main) {
  if (!main.run->levelGraphics) return nullptr;
  if (main.run->parkingNumber <= 2)
    return main.run->levelGraphics->child("parcare" + std::to_string(main.run->parkingNumber));
  return main.run->levelGraphics->find("sageti" + std::to_string(main.run->parkingNumber) + "/finishline");
}

// Metres from the car's origin to the goal: to a bay's origin, to the
// nearest point of the finish line's box.
double metresToGoal(const Main& main, const ts::Graphic& goal) {
  const double cx = main.run->playerCar->x, cy = main.run->playerCar->y;
  if (main.run->parkingNumber <= 2) return std::hypot(cx - goal.x, cy - goal.y) / Main::world_scale;
  const ts::Rect b = goal.getBounds(main.run->levelGraphics);
  const double dx = std::max({b.x - cx, 0.0, cx - b.right()}), dy = std::max({b.y - cy, 0.0, cy - b.bottom()});
  return std::hypot(dx, dy) / Main::world_scale;
}

// Looks at the view after each of the game's ticks.
class ViewMeasure {
 public:
  ViewMeasure(App& app, DriveView& view, std::string shot, int width, int height)
      : app_(app), view_(view), shot_(std::move(shot)), w_(width), h_(height) {}

  void measure() {
    Main& main = app_.game();
    if (!main.run->levelContainer || !main.run->playerCar) return;
    const int frame = ++view_.frames;
    const ts::Rect screen{0, 0, static_cast<double>(w_), static_cast<double>(h_)};
    if (ts::Graphic* bg = main.run->levelContainer->find("graphics/bg")) {
      const ts::Rect b = bg->getBounds();
      constexpr double EPS = 0.5;
      if (b.x > EPS || b.y > EPS || b.right() < screen.right() - EPS || b.bottom() < screen.bottom() - EPS)
        ++view_.outsideFrames;
    }
    // The car: its body and its wheels (the wheel graphics in the container
    // between the level art and the hull), not its shadow on the floor.
    const ts::Graphic* body = main.run->playerCar->find("actor/body");
    ts::Rect car = body ? body->getBounds() : main.run->playerCar->getBounds();
    for (std::size_t i = 0; i < main.run->levelContainer->numChildren(); ++i) {
      const ts::Graphic* g = main.run->levelContainer->childAt(i);
      if (g == main.run->levelGraphics || g == main.run->playerCar || g->name == "debug" || !g->visible) continue;
      const ts::Rect b = g->getBounds();
      const double x0 = std::min(car.x, b.x), y0 = std::min(car.y, b.y);
      car = ts::Rect{x0, y0, std::max(car.right(), b.right()) - x0, std::max(car.bottom(), b.bottom()) - y0};
    }
    if (view_.fullyVisibleFrame < 0 && car.x >= 0 && car.y >= 0 && car.right() <= screen.right() &&
        car.bottom() <= screen.bottom())
      view_.fullyVisibleFrame = frame;
    if (frame == OPENING_FRAMES && !shot_.empty()) {
      std::string error;
      if (!app_.screenshot(shot_, error)) view_.error = error;
    }
    const std::vector<Control> controls = controlBoxes(main);
    measureGoal(main, frame, screen, controls);
    if (frame <= OPENING_FRAMES) return;
    std::string most;
    const double share = coveredShare(car, screen, controls, most);
    view_.worstShare = std::max(view_.worstShare, share);
    if (share > COVERED_SHARE) {
      ++view_.coveredFrames;
      view_.covered.push_back({frame, share, car.x, car.y, car.width, car.height, most});
    }
  }

  void measureGoal(const Main& main, int frame, const ts::Rect& screen, const std::vector<Control>& controls) {
    const ts::Graphic* goal = goalOf(main);
    if (!goal) return;
    const ts::Rect g = goal->getBounds();
    constexpr double EPS = 0.5;
    const bool inView =
        g.x >= -EPS && g.y >= -EPS && g.right() <= screen.right() + EPS && g.bottom() <= screen.bottom() + EPS;
    const Control* over = nullptr;
    for (const Control& c : controls)
      if (!over && c.box.intersects(g)) over = &c;
    const ts::Graphic* pointer = main.find("goalOverlay/pointer");
    const bool pointed = pointer && pointer->visible && main.find("goalOverlay")->visible;
    if (!(inView && !over) && !pointed) {
      ++view_.lostGoalFrames;
      if (view_.firstLostGoalFrame < 0) view_.firstLostGoalFrame = frame;
    }
    if (over && metresToGoal(main, *goal) < GOAL_NEAR_METRES) {
      ++view_.coveredGoalFrames;
      if (view_.firstCoveredGoalFrame < 0) {
        view_.firstCoveredGoalFrame = frame;
        view_.coveredGoalControl = over->name;
      }
    }
  }

 private:
  App& app_;
  DriveView& view_;
  std::string shot_;
  int w_, h_;
};

}  // namespace

DriveView measureDrive(int level, int width, int height, const std::string& drive, const std::string& startShot,
                       const std::string& configDir) {
  DriveView view;
  AppOptions o;
  o.headless = true;
  o.level = level;
  o.seed = 1;
  o.width = width;
  o.height = height;
  o.configDir = configDir;
  App app(o);
  ViewMeasure measure(app, view, startShot, width, height);
  app.watchTicks({{}, [&measure] { measure.measure(); }});
  std::ostringstream out, err;
  ScriptRunner runner(app, out, err);
  app.addGameCommands(runner);
  std::istringstream in(drive);
  const int status = runner.run(in);
  view.ran = status == ScriptRunner::OK;
  if (!view.ran && view.error.empty()) view.error = err.str();
  return view;
}

}  // namespace viewcheck
