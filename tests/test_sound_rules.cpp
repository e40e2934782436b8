// The game's sound rules, driven by scripts on the simulated mixer of a
// headless run: the virtual clock gives every playback an exact position, so
// each rule can be followed tick by tick.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "code/App.h"

namespace {

struct SoundGame : ::testing::Test {
  std::unique_ptr<App> app;

  // A headless game, in level 1 unless `level` is 0 (the title screen).
  void start(int level = 1) {
    AppOptions o;
    o.headless = true;
    o.seed = 3;
    o.level = level;
    app = std::make_unique<App>(o);
  }
  void run(const std::string& script) {
    std::ostringstream out, err;
    ScriptRunner runner(*app, out, err);
    app->addGameCommands(runner);
    std::istringstream in(script);
    ASSERT_EQ(runner.run(in), ScriptRunner::OK) << err.str();
  }
  nlohmann::json sound() { return app->dumpState()["sound"]; }
  // The live playbacks of one sound.
  std::vector<nlohmann::json> playing(const std::string& name) {
    std::vector<nlohmann::json> out;
    const nlohmann::json s = sound();
    for (const auto& p : s["playbacks"])
      if (p["sound"] == name) out.push_back(p);
    return out;
  }
  int soundButtonFrame() {
    return app->game().interfata->child("topBtns")->child("soundBtn")->currentFrame();
  }
};

TEST_F(SoundGame, TheEngineStartsWithAPedalRunsOnItsSteadyPartAndStopsWithoutOne) {
  start();
  run("tick 2\nkey down Up\ntick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 0);
  EXPECT_EQ(sound()["accIsPlaying"], true);
  // The whole sound once (3.6 s), then from 1200 ms with 999 repetitions.
  run("tick 107\n");
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 0);
  run("tick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 1200);
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 999);
  run("tick 72\n");  // one steady pass of 2.4 s
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 998);
  // Reverse counts as a pedal too; with neither, the next update stops it.
  run("key down Down\nkey up Up\ntick 3\n");
  EXPECT_EQ(playing("acc").size(), 1u);
  run("key up Down\ntick 1\n");
  EXPECT_TRUE(playing("acc").empty());
  EXPECT_EQ(sound()["accIsPlaying"], false);
}

TEST_F(SoundGame, SoundOffAndOnWithAPedalHeldLeavesTheEngineSilentUntilPressedAgain) {
  start();
  run("tick 29\nkey down Up\ntick 30\nclick Interfata/topBtns/soundBtn\ntick 1\n");
  EXPECT_EQ(sound()["soundOn"], false);
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["pauseMusicPosition"], 1966);  // where it was switched off, at tick 59
  EXPECT_EQ(soundButtonFrame(), 2);
  run("tick 45\nclick Interfata/topBtns/soundBtn\ntick 1\n");
  EXPECT_EQ(sound()["soundOn"], true);
  EXPECT_EQ(soundButtonFrame(), 1);
  ASSERT_EQ(playing("Music").size(), 1u);
  EXPECT_EQ(playing("Music")[0]["position"], 1966 + 33) << "on from where it was switched off";
  run("tick 60\n");
  EXPECT_TRUE(playing("acc").empty()) << "the held pedal stays silent";
  EXPECT_EQ(sound()["accIsPlaying"], true);
  run("key up Up\ntick 1\nkey down Up\ntick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 0);
}

TEST_F(SoundGame, WithSoundOffNothingPlaysAndANewLevelShowsTheButtonOff) {
  start();
  run("tick 5\nclick Interfata/topBtns/soundBtn\ntick 1\n"
      "key down Up\nset hit true\ntick 30\n"
      "click Interfata/topBtns/reset\ntick 1\n"  // a fresh level, sound still off
      "key down Up\nset hit true\ntick 30\n");
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["soundisplaying"], false);
  EXPECT_EQ(sound()["hitIsPlaying"], false) << "the crash cue does not even run";
  EXPECT_EQ(soundButtonFrame(), 2);
}

TEST_F(SoundGame, ACrashSoundsOncePerLatch) {
  start();
  run("tick 2\nset hit true\ntick 1\n");
  ASSERT_EQ(playing("hit").size(), 1u);
  EXPECT_EQ(sound()["hitIsPlaying"], true);
  run("tick 30\n");  // the flag stays set, the latch too: no second crash
  EXPECT_TRUE(playing("hit").empty()) << "the one crash (0.6 s) is over";
  run("set hitIsPlaying false\ntick 1\n");
  ASSERT_EQ(playing("hit").size(), 1u);
  EXPECT_EQ(playing("hit")[0]["position"], 0);
  run("set hit false\nset hitIsPlaying false\ntick 1\n");
  EXPECT_EQ(sound()["hitIsPlaying"], false);
}

}  // namespace
