// drivegen: computes the reference drive of every level, the proof that each
// one can be won.
//
//   drivegen --root <repository> [--level N] [--check]
//
// For each level it runs the game headless exactly as `tightspot --headless
// --level N --seed 1` does, and drives the car with the keyboard (Up, Down,
// Left, Right, Space) along the route legs of the level's source
// (levels/src/level<N>.txt, `route` lines): into bay 1, into bay 2, and out
// across the finish line. A path follower decides the keys of every frame
// tick; steering is full lock or none, so it pulses the arrow keys the way a
// player taps them. The keys are written as a script of the game's own
// scripting commands to levels/drives/level<N>.txt, which the content test
// replays through the same keyboard path a player uses.
//
// With --par it makes the par drives instead (levels/drives/level<N>-par.txt):
// the same route driven briskly (or, through a stage with `route ... par`
// legs, those legs instead), the proof that each level's `par` time can
// be beaten with at most a quarter of the life lost, for all three stars. It
// tries a few paces, fastest first, and keeps the first that earns them.
//
// With --check nothing is written: each drive is computed again and compared
// with the stored one.
#include "code/Main.h"

#include <box2d/box2d.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "code/Car.h"
#include "code/LevelRun.h"
#include "levelgen/LevelSource.h"

namespace fs = std::filesystem;
using levelgen::LevelSource;
using levelgen::RouteLeg;
using levelgen::Vec2;

namespace {

bool trace = false;
constexpr double PI = 3.14159265358979323846;
constexpr double PX = 30;  // level pixels per metre

// How fast a drive goes: on the straight, in tight turns, into a bay and
// while straightening up in one.
struct Pace {
  double cruise = 3.0, turn = 1.6, intoBay = 1.2, shuffle = 1.5;
};
// The careful pace of the reference drives, and the par drives' paces.
constexpr Pace REFERENCE_PACE{};
constexpr Pace PAR_PACES[] = {{8.0, 3.2, 1.6, 2.0},
                              {6.5, 2.8, 1.5, 1.8},
                              {5.5, 2.4, 1.4, 1.7},
                              {4.5, 2.0, 1.3, 1.6},
                              {3.8, 1.8, 1.2, 1.5},
                              REFERENCE_PACE,
                              {2.5, 1.3, 1.0, 1.2},
                              {2.0, 1.1, 0.9, 1.0},
                              // brisk on the straight, slow in the turns and the bays (walled bays)
                              {4.5, 1.2, 0.7, 0.8}};

struct Keys {
  bool up = false, down = false, left = false, right = false, space = false;
};

// The script being written: key changes and runs of ticks.
class Script {
 public:
  void key(const char* name, bool down) {
    flush();
    text_ << "key " << (down ? "down " : "up ") << name << "\n";
  }
  void tick() { ++ticks_; }
  void comment(const std::string& c) {
    flush();
    text_ << "# " << c << "\n";
  }
  void line(const std::string& l) {
    flush();
    text_ << l << "\n";
  }
  std::string text() {
    flush();
    return text_.str();
  }

 private:
  void flush() {
    if (ticks_) text_ << "tick " << ticks_ << "\n";
    ticks_ = 0;
  }
  std::ostringstream text_;
  int ticks_ = 0;
};

// Where the car is, read from its hull and steering joints.
struct CarState {
  Vec2 centre, nose, velocity;
  double heading = 0;  // radians, clockwise, 0 facing up
  double steer = 0;    // front wheels relative to the hull, radians, positive to the right
};

class Drive {
 public:
  Drive(const LevelSource& level, Pace pace = REFERENCE_PACE, bool par = false)
      : level_(level), pace_(pace), par_(par), app_(options(level.number)), main_(app_.game()) {
    // The geometry of the car the drive uses (model 1, the first car).
    ts::Graphic* actor = main_.run->masina->actor;
    const double rear = actor->child("roataSpateSt")->y, front = actor->child("roataFataSt")->y;
    rearAxle_ = rear / PX;
    wheelbase_ = (rear - front) / PX;
  }

  // Drives the whole level; false when it could not be won.
  bool run(std::string& report) {
    script_.comment(std::string(par_ ? "Par drive" : "Reference drive") + " of level " + std::to_string(level_.number) +
                    ", written by drivegen: run it with tightspot --headless --level " + std::to_string(level_.number) +
                    " --seed 1 --script FILE");
    for (int stage = 1; stage <= 3 && !ended(); ++stage) {
      std::vector<const RouteLeg*> legs;
      if (par_)
        for (const auto& l : level_.parRoute)
          if (l.stage == stage) legs.push_back(&l);
      if (legs.empty())
        for (const auto& l : level_.route)
          if (l.stage == stage) legs.push_back(&l);
      if (legs.empty()) return fail(report, "no route for stage " + std::to_string(stage));
      if (!driveStage(stage, legs, report)) return false;
    }
    // The level has ended: let the result screen come up, then stop.
    for (int i = 0; i < 10; ++i) step({});
    release();
    script_.line("tick 2");
    script_.line("expect /level/running == false");
    script_.line("expect /car/life > 0");
    if (par_) script_.line("expect /level/starsNow == 3");
    const bool won = (main_.winScreen.get() || main_.congraScreen.get()) && main_.run->life > 0;
    std::ostringstream r;
    r << "level " << level_.number << ": " << (won ? "won" : "NOT won") << " in " << ticks_ << " ticks ("
      << Main::raceTime(main_.run->gameTime) << "), life " << main_.run->life << ", " << main_.starsNow << " stars";
    if (par_) r << " (par " << (level_.parMs ? Main::raceTime(level_.parMs) : "not set") << ")";
    report = r.str();
    return won && (!par_ || main_.starsNow == 3);
  }

  std::string script() { return script_.text(); }
  // Won with at most a quarter of the life lost: the drive's level clock,
  // whole milliseconds; 0 otherwise.
  int carefulTime() const {
    return main_.earnedNow.finished && main_.earnedNow.careful ? static_cast<int>(main_.run->gameTime) : 0;
  }
  int ticks() const { return ticks_; }

 private:
  // Every drive starts from the state of a fresh program (a game of its
  // own), as the replay does: nothing of a level driven before (progress,
  // the chosen car, the crash latch) carries over.
  static AppOptions options(int level) {
    AppOptions o;
    o.headless = true;
    o.level = level;
    o.seed = 1;
    return o;
  }

  bool fail(std::string& report, const std::string& what) {
    report = "level " + std::to_string(level_.number) + ": " + what;
    return false;
  }

  bool ended() const { return !main_.run->canShowResults; }

  CarState state() const {
    const b2Body* b = main_.run->masina->bodyB;
    CarState s;
    s.centre = {b->GetPosition().x, b->GetPosition().y};
    s.heading = b->GetAngle();
    s.nose = {std::sin(s.heading), -std::cos(s.heading)};
    s.velocity = {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
    s.steer = (main_.run->masina->leftJoint->GetJointAngle() + main_.run->masina->rightJoint->GetJointAngle()) / 2;
    return s;
  }

  void setKey(const char* name, bool& held, bool want) {
    if (held == want) return;
    held = want;
    script_.key(name, want);
    want ? app_.keyDown(name) : app_.keyUp(name);
  }

  // One frame tick with these keys held.
  void step(const Keys& k) {
    setKey("Up", held_.up, k.up);
    setKey("Down", held_.down, k.down);
    setKey("Left", held_.left, k.left);
    setKey("Right", held_.right, k.right);
    setKey("Space", held_.space, k.space);
    const int stage = main_.run->parkingNumber;
    script_.tick();
    app_.runTicks(1);
    ++ticks_;
    // Reaching a bay releases every input, as if the keys had been let go.
    if (!ended() && main_.run->parkingNumber != stage) held_ = {};
  }

  void release() { step({}); }

  // Full left, none or full right, whichever brings the front wheels nearest
  // to the wanted angle in the next tick (the steering motor closes about a
  // sixth of the gap per tick).
  void steerToward(double wanted, Keys& k, const CarState& s) const {
    const double lock = main_.run->masina->MAX_STEER_ANGLE, gain = 1 - std::exp(-main_.run->masina->STEER_SPEED / 30.0);
    double best = 1e9;
    for (int option = -1; option <= 1; ++option) {
      const double next = s.steer + (option * lock - s.steer) * gain;
      if (std::abs(next - wanted) < best - 1e-12) {
        best = std::abs(next - wanted);
        k.left = option < 0;
        k.right = option > 0;
      }
    }
  }

  // Follows a path with the rear axle (pure pursuit), at a speed that lets
  // the car stop at the end when `stop` is set. Returns false when the level
  // ended or the stage changed on the way (a bay was reached) or time ran out;
  // `arrived` tells whether the end was reached.
  bool follow(std::vector<Vec2> path, bool reverse, bool stop, double cruise, bool& arrived, double lookahead = 2.0) {
    arrived = false;
    const double dir = reverse ? -1 : 1;
    const int stage = main_.run->parkingNumber;
    Progress at;
    int stuck = 0;
    for (int t = 0; t < 30 * 60; ++t) {
      if (ended() || main_.run->parkingNumber != stage) return false;
      const CarState s = state();
      const Vec2 ref = s.centre - s.nose * rearAxle_;
      at = locate(path, at.seg, ref);
      const bool last = at.seg + 2 == path.size();
      const double remaining = toGo(path, at, s.centre);
      const double speed = dir * dot(s.velocity, s.nose);
      if (last && remaining <= (stop ? 0.03 : 0.0)) {
        arrived = true;
        if (stop) halt(s, stage);
        return true;
      }
      // The point to aim at, further ahead the faster the car goes.
      const Vec2 target = aimPoint(path, at, lookahead + std::max(0.0, std::abs(speed) - 1.5) * 0.5);
      if (trace && t % 10 == 0)
        std::cerr << "  t" << ticks_ << " c " << s.centre.x << "," << s.centre.y << " h " << s.heading * 180 / PI
                  << " v " << speed << " seg " << at.seg << " rem " << remaining << " tgt " << target.x << ","
                  << target.y << " life " << main_.run->life << "\n";
      const double wanted = pursuitSteer(s.nose * dir, target - ref, dir);
      Keys k;
      steerToward(wanted, k, s);
      const bool driving = pedals(k, reverse, speed, speedLimit(wanted, cruise, stop, last, remaining));
      // Pushing against a wall without moving: this way is blocked.
      stuck = driving && std::abs(speed) < 0.05 ? stuck + 1 : 0;
      if (stuck > 20) {
        if (trace) std::cerr << "  blocked at " << s.centre.x << "," << s.centre.y << "\n";
        // Near enough the end of a turning manoeuvre counts as there.
        arrived = last && remaining < 0.8 && stage == main_.run->parkingNumber;
        return arrived;
      }
      step(k);
    }
    return false;
  }

  // Where the rear axle is along the path: the nearest point on the current
  // or one of the next segments.
  struct Progress {
    std::size_t seg = 0;
    double along = 0;  // metres along segment `seg`
  };
  static Progress locate(const std::vector<Vec2>& path, std::size_t from, Vec2 ref) {
    double best = 1e18;
    Progress p{from, 0};
    for (std::size_t i = from; i + 1 < path.size() && i <= from + 12; ++i) {
      const Vec2 a = path[i], ab = path[i + 1] - a;
      const double u = std::clamp(dot(ref - a, ab) / std::max(dot(ab, ab), 1e-9), 0.0, 1.0);
      const double d = length(a + ab * u - ref);
      if (d < best - 1e-9) best = d, p = {i, u * length(ab)};
    }
    return p;
  }

  // Metres still to go; on the last stretch the car's centre, not its axle,
  // must reach the end.
  static double toGo(const std::vector<Vec2>& path, const Progress& at, Vec2 centre) {
    if (at.seg + 2 == path.size()) return dot(path.back() - centre, unit(path.back() - path[path.size() - 2]));
    double remaining = length(path[at.seg + 1] - path[at.seg]) - at.along;
    for (std::size_t i = at.seg + 1; i + 1 < path.size(); ++i) remaining += length(path[i + 1] - path[i]);
    return remaining;
  }

  // The point `look` metres further along the path, past its end along the
  // last stretch.
  static Vec2 aimPoint(const std::vector<Vec2>& path, const Progress& at, double look) {
    Vec2 a = path[at.seg] + unit(path[at.seg + 1] - path[at.seg]) * at.along;
    double need = look;
    for (std::size_t i = at.seg; i + 1 < path.size(); ++i) {
      const double l = length(path[i + 1] - a);
      if (need <= l) return a + unit(path[i + 1] - a) * need;
      need -= l;
      a = path[i + 1];
    }
    return path.back() + unit(path.back() - path[path.size() - 2]) * std::max(need, 0.5);
  }

  // The front-wheel angle that puts the rear axle on a circle through the
  // target (positive to the right).
  double pursuitSteer(Vec2 travel, Vec2 toTarget, double dir) const {
    const double alpha = std::atan2(cross(travel, toTarget), dot(travel, toTarget));
    const double curvature = 2 * std::sin(alpha) / std::max(length(toTarget), 0.5);
    const double lock = main_.run->masina->MAX_STEER_ANGLE;
    return std::clamp(dir * std::atan(curvature * wheelbase_), -lock, lock);
  }

  // Slower in tight turns, near a stop and on the way into a bay.
  double speedLimit(double steer, double cruise, bool stop, bool last, double remaining) {
    double limit = std::abs(steer) > 0.3 ? std::min(cruise, pace_.turn) : cruise;
    if (stop) limit = std::min(limit, 0.35 + std::sqrt(2 * 1.2 * std::max(0.0, remaining)));
    if (stop && last) limit = std::min(limit, pace_.intoBay);
    return limit;
  }

  // The pedal for the way the car goes, or the other one to slow down.
  // Returns whether the car is being driven.
  static bool pedals(Keys& k, bool reverse, double speed, double limit) {
    bool& drive = reverse ? k.down : k.up;
    bool& brake = reverse ? k.up : k.down;
    if (speed < limit - 0.15)
      drive = true;
    else if (speed > limit + 0.5)
      brake = true;
    return drive;
  }

  // Hand brake for a few ticks, wheels straightening.
  void halt(const CarState& s, int stage) {
    Keys k;
    k.space = true;
    steerToward(0, k, s);
    for (int i = 0; i < 3 && !ended() && main_.run->parkingNumber == stage; ++i) step(k);
  }

  // The legs of one stage, then, for a bay, straightening shuffles until the
  // car counts as parked.
  bool driveStage(int stage, const std::vector<const RouteLeg*>& legs, std::string& report) {
    script_.comment(stage < 3 ? "bay " + std::to_string(stage) : "to the finish");
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const RouteLeg& leg = *legs[i];
      std::vector<Vec2> path = {state().centre};
      path.insert(path.end(), leg.points.begin(), leg.points.end());
      path = levelgen::roundedRoute(path, leg.round);
      // Stop before a change of direction and at a bay.
      const bool lastLeg = i + 1 == legs.size();
      const bool stop = stage < 3 ? (lastLeg || legs[i + 1]->reverse != leg.reverse)
                                  : (!lastLeg && legs[i + 1]->reverse != leg.reverse);
      bool arrived = false;
      follow(path, leg.reverse, stop, pace_.cruise, arrived);
      if (trace)
        std::cerr << " stage " << stage << " leg " << i + 1 << " (line " << leg.line << ") ends at tick " << ticks_
                  << ", life " << main_.run->life << "\n";
      if (ended()) return stage == 3 || fail(report, "the level ended at stage " + std::to_string(stage));
      if (main_.run->parkingNumber != stage) return true;
      // Blocked on the way into a bay: straightening up may still get it in.
      if (!arrived && lastLeg && stage < 3) break;
      if (!arrived)
        return fail(report, "stage " + std::to_string(stage) + " leg " + std::to_string(i + 1) + " (line " +
                                std::to_string(leg.line) + ") did not arrive");
    }
    if (stage == 3) return fail(report, "the last leg ended before the finish line");
    return settle(stage, *legs.back(), report);
  }

  // Stands still in the bay until it counts; otherwise backs out along the
  // bay's axis and comes in again, a few times.
  bool settle(int stage, const RouteLeg& leg, std::string& report) {
    const Vec2 end = leg.points.back();
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (trace && attempt) std::cerr << " straightened up at tick " << ticks_ << ", life " << main_.run->life << "\n";
      Keys k;
      k.space = true;
      for (int i = 0; i < 4 && main_.run->parkingNumber == stage && !ended(); ++i) step(k);
      if (ended()) return fail(report, "the level ended in bay " + std::to_string(stage));
      if (main_.run->parkingNumber != stage) return true;
      const Vec2 axis = bayAxis(stage, leg.reverse);
      bool arrived = false;
      script_.comment("straighten up");
      // Back out along the axis, at least 2 m beyond where the car stands.
      const double short_ = dot(end - state().centre, axis);
      const double out = std::max(4.5, short_ + 2.0);
      follow({state().centre, end - axis * out}, !leg.reverse, true, pace_.shuffle, arrived);
      if (ended()) return fail(report, "the level ended in bay " + std::to_string(stage));
      if (main_.run->parkingNumber != stage) return true;
      follow({state().centre, end - axis * (out - 0.7), end}, leg.reverse, true, pace_.shuffle, arrived);
      if (ended()) return fail(report, "the level ended in bay " + std::to_string(stage));
      if (main_.run->parkingNumber != stage) return true;
    }
    if (ended()) return fail(report, "the level ended in bay " + std::to_string(stage));
    const CarState s = state();
    std::ostringstream r;
    r << "could not park in bay " << stage << ": centre " << s.centre.x << ", " << s.centre.y << " heading "
      << s.heading * 180 / PI;
    return fail(report, r.str());
  }

  // The way the car moves on the last stretch into the bay: along its nose
  // when it drives in forward, along its tail when it reverses in.
  Vec2 bayAxis(int stage, bool reverse) const {
    const double h = level_.bays[stage - 1].heading * PI / 180;
    const Vec2 nose{std::sin(h), -std::cos(h)};
    return reverse ? nose * -1 : nose;
  }

  const LevelSource& level_;
  Pace pace_;
  bool par_ = false;
  App app_;
  Main& main_;
  Script script_;
  Keys held_;
  int ticks_ = 0;
  double rearAxle_ = 1.2, wheelbase_ = 2.5;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Computes the reference drive of every level"};
  std::string root = ".";
  int only = 0;
  bool check = false, par = false;
  cli.add_option("--root", root, "the repository's top directory");
  cli.add_flag("--par", par, "make the par drives (levels/drives/level<N>-par.txt) instead");
  cli.add_option("--level", only, "only this level");
  cli.add_flag("--trace", trace, "print the car's progress");
  cli.add_flag("--check", check, "compare with the stored drives instead of writing them");
  CLI11_PARSE(cli, argc, argv);

  int failures = 0;
  for (int n = 1; n <= 20; ++n) {
    if (only && n != only) continue;
    const fs::path src = fs::path(root) / "levels" / "src" / ("level" + std::to_string(n) + ".txt");
    std::string text;
    if (!levelgen::readFile(src, text)) {
      std::cerr << "drivegen: cannot read " << src << "\n";
      return 2;
    }
    LevelSource level;
    try {
      level = levelgen::parseLevelSource(text, src.string());
    } catch (const levelgen::SourceError& e) {
      std::cerr << "drivegen: " << e.what() << "\n";
      return 2;
    }
    std::string report, script;
    bool won = false;
    if (!par) {
      Drive drive(level);
      won = drive.run(report);
      script = drive.script();
    } else {
      // The fastest pace that earns all three stars.
      int fastest = 0;
      for (const Pace& pace : PAR_PACES) {
        Drive drive(level, pace, true);
        won = drive.run(report);
        if (trace || !won) std::cerr << "  at " << pace.cruise << " m/s: " << report << "\n";
        if (const int t = drive.carefulTime(); t && (!fastest || t < fastest)) fastest = t;
        if (!won) continue;
        script = drive.script();
        break;
      }
      if (!won && fastest)
        report += "; the fastest careful drive took " + Main::raceTime(fastest) + ": a par of at least " +
                  std::to_string((fastest + 999) / 1000) + " s can be proven";
    }
    std::cout << report << "\n";
    if (!won) {
      ++failures;
      continue;
    }
    const fs::path out =
        fs::path(root) / "levels" / "drives" / ("level" + std::to_string(n) + (par ? "-par" : "") + ".txt");
    switch (levelgen::updateOutput(out, script, check)) {
      case levelgen::OutputState::Current:
      case levelgen::OutputState::Written:
        break;
      case levelgen::OutputState::Stale:
        std::cerr << "drivegen: out of date: " << out.string() << "\n";
        ++failures;
        break;
      case levelgen::OutputState::Failed:
        std::cerr << "drivegen: cannot write " << out.string() << "\n";
        ++failures;
        break;
    }
  }
  return failures ? 1 : 0;
}
