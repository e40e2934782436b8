#pragma once
// A headless game as `tools/play.sh` starts it, driven by scripts as a player
// would (level 0: through the preloader and the menus), for the tests of the
// whole game.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/App.h"

struct ScriptRun {
  int status;
  std::string err;
};

struct ScriptedGame {
  explicit ScriptedGame(int level = 0, std::uint64_t seed = 3) : app(options(level, seed)) {}
  // A game started with options of the test's own (built on options() below).
  explicit ScriptedGame(const AppOptions& o) : app(o) {}
  static AppOptions options(int level, std::uint64_t seed) {
    AppOptions o;
    o.headless = true;
    o.seed = seed;
    o.level = level;
    return o;
  }
  ScriptRun script(const std::string& text) {
    std::ostringstream out, err;
    ScriptRunner runner(app, out, err);
    app.addGameCommands(runner);
    std::istringstream in(text);
    const int status = runner.run(in);
    return {status, err.str()};
  }
  nlohmann::json dump() { return app.dumpState(); }
  nlohmann::json at(const std::string& pointer) { return dump().at(nlohmann::json::json_pointer(pointer)); }
  App app;
};

#define RUN_OK(game, text)                    \
  do {                                        \
    const ScriptRun r_ = (game).script(text); \
    ASSERT_EQ(r_.status, 0) << r_.err;        \
  } while (0)

// The script lines that win the running level from its first frame: the car
// set down in each bay, then on the finish line, as the level art places them.
inline std::string winLevel(int level) {
  std::unique_ptr<ts::Graphic> art = ts::Graphic::create("Level" + std::to_string(level));
  std::string lines = "tick\n";
  for (const char* bay : {"parcare1", "parcare2"}) {
    const ts::Graphic* b = art->child(bay);
    if (!b) return "# no " + std::string(bay) + "\n";
    lines +=
        "car " + std::to_string(b->x) + " " + std::to_string(b->y) + " " + std::to_string(b->rotation()) + "\ntick 2\n";
  }
  const ts::Graphic* line = art->find("sageti3/finishline");
  if (!line) return "# no finish line\n";
  const ts::Rect r = line->getBounds(art.get());
  lines += "car " + std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2) + " 0\ntick 2\n";
  return lines;
}
