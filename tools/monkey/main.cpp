// monkey: plays the game headless as no player would, for a given time, and
// checks it after each run. Each run starts the game (at the title or in a
// random level, at a random screen size) and sends it random script lines:
// keys, up to ten fingers at once, clicks on the buttons the dump's display
// tree shows as visible, car placements, background and foreground, ticks.
// It knows no screen by name, so new screens are driven as soon as they
// exist. After each run: no freeze flag is left set without the screen that
// clears it, and every number in the dump is finite.
//
// Build it with the sanitizer build (-DTIGHTSPOT_SANITIZE=ON) and run it with
// ASAN_OPTIONS=detect_leaks=1: a crash, a sanitizer report or a leak ends it
// with a non-zero status. A failed run writes its lines to a script that
// replays it (`tightspot --headless --seed S --script FILE`).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"

namespace {

using nlohmann::json;

struct Button {
  std::string path;
};

// The visible buttons under `node`, by their instance-name paths from Main.
void visibleButtons(const json& node, const std::string& path, std::vector<Button>& out) {
  if (!node.value("visible", false)) return;
  if (node.value("button", false) && !path.empty()) out.push_back({path});
  for (const json& c : node["children"]) {
    const std::string name = c.value("name", "");
    if (name.empty() || name.find('/') != std::string::npos) continue;  // no path reaches it
    visibleButtons(c, path.empty() ? name : path + "/" + name, out);
  }
}

bool shown(const json& node, const std::string& name) {
  if (!node.value("visible", false)) return false;
  if (node.value("name", "") == name) return true;
  for (const json& c : node["children"])
    if (shown(c, name)) return true;
  return false;
}

// The JSON pointers of the numbers that are not finite (the dump writes
// those as strings).
void nonFinite(const json& j, const std::string& at, std::vector<std::string>& out) {
  if (j.is_number_float() && !std::isfinite(j.get<double>())) out.push_back(at);
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN" || s == "Infinity" || s == "-Infinity") out.push_back(at);
  }
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) nonFinite(it.value(), at + "/" + it.key(), out);
  if (j.is_array())
    for (std::size_t i = 0; i < j.size(); ++i) nonFinite(j[i], at + "/" + std::to_string(i), out);
}

std::vector<std::string> problemsOf(const json& d) {
  std::vector<std::string> problems;
  const json& m = d["main"];
  const json& display = d["display"];
  if (m.value("pauseGame", false) && !shown(display, "PauseScreen")) problems.push_back("pauseGame stuck");
  if (m.value("exitScreenPop", false) && !shown(display, "ExitPopup")) problems.push_back("exitScreenPop stuck");
  // The promotion panel lives above Main; the dump says whether it is open.
  const bool panelOpen = d.contains("promotion") && d["promotion"].value("open", false);
  if (m.value("bigAdContainerOn", false) && !panelOpen) problems.push_back("bigAdContainerOn stuck");
  std::vector<std::string> bad;
  nonFinite(d, "", bad);
  for (const std::string& p : bad) problems.push_back("not a finite number at " + p);
  return problems;
}

struct Totals {
  long runs = 0, ticks = 0, lines = 0, clicks = 0;
};

class Monkey {
 public:
  Monkey(std::uint64_t seed, int steps) : random_(seed), steps_(steps) {}

  // One run; returns false (and writes its script) when a check failed.
  bool run(Totals& totals, const std::string& failedScript) {
    static const std::pair<int, int> SIZES[] = {{800, 480},   {1280, 720}, {1024, 768}, {2560, 1440},
                                                {2340, 1080}, {720, 1280}, {960, 540},  {1, 1}};
    AppOptions options;
    options.headless = true;
    options.seed = random_();
    const auto size = SIZES[pick(std::size(SIZES))];
    options.width = size.first;
    options.height = size.second;
    options.level = pick(3) == 0 ? 0 : 1 + pick(20);
    App app(options);
    std::ostringstream out, err;
    ScriptRunner runner(app, out, err);
    app.addGameCommands(runner);
    lines_.clear();
    fingers_.assign(11, false);
    width_ = std::max(options.width, options.height);
    height_ = std::min(options.width, options.height);
    ++totals.runs;
    for (int step = 0; step < steps_ && !app.finished(); ++step) {
      const std::string line = nextLine(app, totals);
      lines_.push_back(line);
      ++totals.lines;
      if (line.rfind("tick", 0) == 0) totals.ticks += line.size() > 5 ? std::stoi(line.substr(5)) : 1;
      if (runner.runLine(line, static_cast<int>(lines_.size())) == ScriptRunner::MALFORMED)
        return fail("the monkey wrote a malformed line: " + err.str(), options, failedScript);
      out.str("");
    }
    if (app.finished()) return true;  // left through the exit prompt or the Back key
    // Let go of everything, come to the foreground and settle.
    for (int id = 1; id <= 10; ++id)
      if (fingers_[id]) runner.runLine("touch end " + std::to_string(id) + " 1 1", 0);
    for (const char* key : {"Up", "Down", "Left", "Right", "Space"}) runner.runLine(std::string("key up ") + key, 0);
    runner.runLine("activate", 0);
    runner.runLine("tick 5", 0);
    totals.ticks += 5;
    const std::vector<std::string> problems = problemsOf(app.dumpState());
    if (problems.empty()) return true;
    std::string all;
    for (const std::string& p : problems) all += "  " + p + "\n";
    return fail(all, options, failedScript);
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
  std::string num(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
  }

  std::string nextLine(App& app, Totals& totals) {
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
        return "tick " + std::to_string(1 + pick(pick(4) == 0 ? 90 : 6));
      case 3:
      case 4: {
        static const char* KEYS[] = {"Up", "Down", "Left", "Right", "Space", "Back", "A", "Return"};
        const char* key = KEYS[pick(std::size(KEYS))];
        // Back (the exit prompt) less often, so runs get somewhere.
        if (std::string(key) == "Back" && pick(4) != 0) key = "Up";
        return std::string("key ") + (pick(2) ? "down " : "up ") + key;
      }
      case 5:
      case 6:
      case 7:
      case 8:
        return fingerLine(app);
      case 9:
      case 10:
      case 11: {
        std::vector<Button> buttons;
        const json d = app.dumpState();
        for (const json& c : d["display"]["children"]) {
          const std::string name = c.value("name", "");
          if (!name.empty() && name.find('/') == std::string::npos) visibleButtons(c, name, buttons);
        }
        if (buttons.empty()) return "tick";
        ++totals.clicks;
        return "click " + buttons[pick(buttons.size())].path;
      }
      case 12:
      case 13:
        // Anywhere in and around a car park, any heading.
        return "car " + num(between(-200, 3000)) + " " + num(between(-200, 2000)) + " " + num(between(-720, 720));
      case 14:
        return pick(2) ? "deactivate" : "activate";
      default:
        return "dump";
    }
  }

  // Up to ten fingers: a new one lands, one held moves or lifts; sometimes
  // right on the dashboard wheel's pivot.
  std::string fingerLine(App& app) {
    const int id = 1 + static_cast<int>(pick(10));
    double x = between(-20, width_ + 20), y = between(-20, height_ + 20);
    if (pick(6) == 0) {
      const json d = app.dumpState();
      if (d.contains("dashboard")) {
        x = d["dashboard"].value("initx", x);
        y = d["dashboard"].value("inity", y);
      }
    }
    const std::string where = " " + std::to_string(id) + " " + num(x) + " " + num(y);
    if (!fingers_[id]) {
      fingers_[id] = true;
      return "touch begin" + where;
    }
    if (pick(3) == 0) {
      fingers_[id] = false;
      return "touch end" + where;
    }
    return "touch move" + where;
  }

  bool fail(const std::string& why, const AppOptions& options, const std::string& scriptPath) {
    std::cerr << "monkey: a run failed (seed " << *options.seed << ", size " << options.width << "x" << options.height
              << ", level " << options.level << "):\n"
              << why;
    std::ofstream script(scriptPath);
    for (const std::string& l : lines_) script << l << "\n";
    std::cerr << "monkey: its " << lines_.size() << " lines are in " << scriptPath
              << "; replay with tightspot --headless"
              << " --seed " << *options.seed << " --size " << options.width << "x" << options.height
              << (options.level ? " --level " + std::to_string(options.level) : "") << " --script " << scriptPath
              << "\n";
    return false;
  }

  std::mt19937_64 random_;
  int steps_;
  std::vector<std::string> lines_;
  std::vector<bool> fingers_;
  int width_ = 0, height_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"monkey: random play of Tight Spot, headless, with checks after each run"};
  double seconds = 60;
  std::uint64_t seed = 1;
  int steps = 400;
  std::string failed = "monkey-failed.txt";
  cli.add_option("--seconds", seconds, "How long to play (default 60)");
  cli.add_option("--seed", seed, "Seed of the monkey's choices (default 1)");
  cli.add_option("--steps", steps, "Script lines per run (default 400)");
  cli.add_option("--failed-script", failed, "Where a failed run's lines go (default monkey-failed.txt)");
  CLI11_PARSE(cli, argc, argv);

  Monkey monkey(seed, steps);
  Totals totals;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  int failures = 0;
  while (elapsed() < seconds && failures == 0) {
    try {
      if (!monkey.run(totals, failed)) ++failures;
    } catch (const std::exception& e) {
      std::cerr << "monkey: the game threw: " << e.what() << "\n";
      ++failures;
    }
  }
  std::cout << "monkey: " << totals.runs << " runs, " << totals.lines << " lines, " << totals.ticks << " ticks, "
            << totals.clicks << " clicks in " << static_cast<int>(elapsed()) << " s; failed runs: " << failures << "\n";
  return failures == 0 ? 0 : 1;
}
